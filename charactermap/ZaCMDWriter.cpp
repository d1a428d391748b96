#include "ZaCMDWriter.h"

#include <stdint.h>
#include <string.h>

#include <ostream>
#include <string>
#include <vector>

#include "ZaCMDGoalParts.h"
#include "ZtFatal.h"
#include "ZtNumberText.h"
#include "ZtStatus.h"
#include "ZtTextBlock.h"

namespace {

ZaCMDIndent* indentRecord = nullptr;

// Deletes the record at program exit.
struct IndentGuard
{
    ~IndentGuard() { releaseCmdIndent(); }
};
IndentGuard indentGuard;

}  // namespace

ZaCMDIndent& cmdIndent()
{
    if (!indentRecord)
        indentRecord = new ZaCMDIndent;
    return *indentRecord;
}

namespace {

// The characters of the first blank levels once built (their strings never change).
const size_t KnownBlankLevels = 64;
const char* blankChars[KnownBlankLevels] = {};

// The blank indentation of each level, built once and shared by reference: the first
// levels in one table made at first use, deeper ones as they are needed.
const ZtStr* knownBlankIndents()
{
    static const ZtStr* const table = [] {
        static ZtStr levels[KnownBlankLevels];
        for (size_t i = 0; i < KnownBlankLevels; ++i) {
            levels[i] = ZtStr(std::string(2 * i, ' ').c_str());
            blankChars[i] = levels[i].chars();
        }
        return levels;
    }();
    return table;
}

const ZtStr& blankIndent(size_t level)
{
    if (level < KnownBlankLevels)
        return knownBlankIndents()[level];
    static std::vector<ZtStr> deeper;
    while (KnownBlankLevels + deeper.size() <= level)
        deeper.push_back(ZtStr(std::string(2 * (KnownBlankLevels + deeper.size()), ' ').c_str()));
    return deeper[level - KnownBlankLevels];
}

// The level of indent when it is one of the shared blank strings (the usual case, told
// by its characters' address); -1 otherwise.
long sharedBlankLevel(const ZtStr& indent)
{
    const int length = indent.length();
    if (length % 2 != 0)
        return -1;
    const size_t level = static_cast<size_t>(length / 2);
    return level < KnownBlankLevels && !indent.isNull() && blankChars[level] == indent.chars()
               ? static_cast<long>(level)
               : -1;
}

// The level of an indentation of blanks only, two per level; -1 for anything else.
long blankLevel(const ZtStr& indent)
{
    const long shared = sharedBlankLevel(indent);
    if (shared >= 0)
        return shared;
    if (indent.isNull() || indent.length() % 2 != 0)
        return -1;
    const char* p = indent.chars();
    for (int i = 0; i < indent.length(); ++i)
        if (p[i] != ' ')
            return -1;
    return indent.length() / 2;
}

}  // namespace

void cmdIndentMore()
{
    ZtStr& indent = cmdIndent().indent;
    const long shared = sharedBlankLevel(indent);
    if (shared >= 0 && static_cast<size_t>(shared) + 1 < KnownBlankLevels) {
        indent = knownBlankIndents()[shared + 1];
        return;
    }
    long level = blankLevel(indent);
    if (level >= 0)
        indent = blankIndent(static_cast<size_t>(level) + 1);
    else
        indent.append("  ");
}

void cmdIndentLess()
{
    // A string of its own, not a tail of the old one: a tail keeps the old characters
    // before it, and the next append would copy all of them again.
    ZtStr& indent = cmdIndent().indent;
    const long shared = sharedBlankLevel(indent);
    if (shared > 0) {
        indent = knownBlankIndents()[shared - 1];
        return;
    }
    long level = blankLevel(indent);
    if (level >= 0)
        indent = blankIndent(level > 0 ? static_cast<size_t>(level) - 1 : 0);
    else
        indent = indent.length() > 2 ? ZtStr(indent.chars() + 2) : ZtStr("");
}

void releaseCmdIndent()
{
    delete indentRecord;
    indentRecord = nullptr;
}

// The save check

namespace {

ZaCMDValueCheck* activeCheck = nullptr;
const ZaCMDValueOwner* innermostOwner = nullptr;

}  // namespace

ZaCMDValueCheck::ZaCMDValueCheck() : failed_(false)
{
    if (activeCheck)
        ZtFatal("A character-map save check is already running.");
    activeCheck = this;
}

ZaCMDValueCheck::~ZaCMDValueCheck()
{
    activeCheck = nullptr;
}

void ZaCMDValueCheck::fail(const char* what, const ZtStr& value)
{
    if (failed_)
        return;
    failed_ = true;
    what_ = ZtStr(what);
    value_ = value.isNull() ? ZtStr("") : value;
    owner_ = ZaCMDValueOwner::innermostText();
}

void ZaCMDValueCheck::report() const
{
    if (failed_)
        ZtError("Unable to write the %s \"%s\" of %s: it would not read back unchanged.", what_.chars(),
                value_.chars(), owner_.chars());
}

ZaCMDValueOwner::ZaCMDValueOwner(const char* text)
    : text_(text), pass_(nullptr), body_(nullptr), outer_(innermostOwner)
{
    innermostOwner = this;
}

ZaCMDValueOwner::ZaCMDValueOwner(Kind kind, const ZtStr& name)
    : text_(nullptr), pass_(kind == Pass ? &name : nullptr), body_(kind == Body ? &name : nullptr),
      outer_(innermostOwner)
{
    if (kind == Body && outer_)
        pass_ = outer_->pass_;
    innermostOwner = this;
}

ZaCMDValueOwner::~ZaCMDValueOwner()
{
    innermostOwner = outer_;
}

ZtStr ZaCMDValueOwner::innermostText()
{
    const ZaCMDValueOwner* owner = innermostOwner;
    ZtStr text;
    if (!owner)
        text = "the character map";
    else if (owner->text_)
        text = owner->text_;
    else if (owner->body_ && owner->pass_)
        text.format("body \"%s\" in pass \"%s\"", owner->body_->chars(), owner->pass_->chars());
    else if (owner->body_)
        text.format("body \"%s\"", owner->body_->chars());
    else
        text.format("pass \"%s\"", owner->pass_->chars());
    return text;
}

bool cmdCheckingValues()
{
    return activeCheck != nullptr;
}

void cmdCheckValue(const char* what, const ZtStr& value, ZtValuePlace place)
{
    if (activeCheck && !activeCheck->failed() && !ZtLineCarriesValue(value, place))
        activeCheck->fail(what, value);
}

namespace {

// cmdCheckWrittenText of a text with no line feed: the text is the entry value itself.
bool writtenLineCarries(const char* written, size_t length)
{
    return !(length > 0 && written[length - 1] == '\\') &&
           ZtLineCarriesValue(written, length, ZtValuePlace::EntryLine);
}

// cmdCheckWrittenText(what, ZtStr(word), word), the string built only when it is needed.
void checkWrittenWord(const char* what, const char* word)
{
    if (!activeCheck || activeCheck->failed() || !word)
        return;
    const size_t length = strlen(word);
    if (memchr(word, '\n', length)) {
        cmdCheckWrittenText(what, ZtStr(word), word);
        return;
    }
    if (!writtenLineCarries(word, length))
        activeCheck->fail(what, ZtStr(word));
}

}  // namespace

void cmdCheckWrittenText(const char* what, const ZtStr& value, const char* written)
{
    if (!activeCheck || activeCheck->failed() || !written)
        return;
    if (!strchr(written, '\n')) {
        if (!writtenLineCarries(written, strlen(written)))
            activeCheck->fail(what, value);
        return;
    }
    // The text as an entry value: each backslash and line feed pair is a continued line
    // feed; a bare line feed starts a new entry and a final backslash joins the next line.
    std::string entry;
    for (const char* p = written; *p; ++p) {
        if (*p == '\n') {
            if (entry.empty() || entry.back() != '\\') {
                activeCheck->fail(what, value);
                return;
            }
            entry.back() = '\n';
        } else {
            entry.push_back(*p);
        }
    }
    const size_t length = strlen(written);
    if ((length > 0 && written[length - 1] == '\\') ||
        !ZtLineCarriesValue(ZtStr(entry.data(), static_cast<int>(entry.size())), ZtValuePlace::EntryLine))
        activeCheck->fail(what, value);
}

namespace {

// The put area of any stream buffer (its members are protected).
struct LinePutArea : std::streambuf
{
    static char* next(std::streambuf* b) { return (b->*&LinePutArea::pptr)(); }
    static char* end(std::streambuf* b) { return (b->*&LinePutArea::epptr)(); }
    static void step(std::streambuf* b, int n) { (b->*&LinePutArea::pbump)(n); }
};

// Room a line is built in within the stream's buffer: most lines fit in it.
const long DirectRoom = 512;
// The blanks stored at a line's start before its indentation is measured off.
const size_t BlankFill = 128;

}  // namespace

ZaCMDLine::ZaCMDLine(std::ostream& out)
    : out_(out), direct_(nullptr), start_(local_), put_(local_), end_(local_ + sizeof local_), broken_(false)
{
    // The conditions under which ZtPutText would store the line in the buffer itself.
    if (out.rdstate() == std::ios_base::goodbit && !out.tie() && !(out.flags() & std::ios_base::unitbuf)) {
        std::streambuf* buffer = out.rdbuf();
        char* at = buffer ? LinePutArea::next(buffer) : nullptr;
        if (at && LinePutArea::end(buffer) - at >= DirectRoom) {
            direct_ = buffer;
            start_ = put_ = at;
            end_ = at + DirectRoom;
        }
    }
    const ZtStr& indent = cmdIndent().indent;
    const long level = sharedBlankLevel(indent);
    if (level >= 0) {
        // Blanks only, fewer than BlankFill: filled in one stretch the line always has room for.
        static_assert(2 * KnownBlankLevels <= BlankFill && BlankFill <= sizeof local_ &&
                          static_cast<long>(BlankFill) <= DirectRoom,
                      "the blank fill fits every line");
        memset(put_, ' ', BlankFill);
        put_ += 2 * level;
    } else {
        add(indent.chars());
    }
}

ZaCMDLine::~ZaCMDLine()
{
    if (!direct_ && start_ != local_)
        delete[] start_;
}

void ZaCMDLine::grow(size_t more)
{
    const size_t used = static_cast<size_t>(put_ - start_);
    if (direct_) {
        // The line goes on in a buffer of its own; the stream's is left as it was.
        direct_ = nullptr;
        size_t size = sizeof local_;
        while (size < used || size - used < more)
            size *= 2;
        char* own = size == sizeof local_ ? local_ : new char[size];
        memcpy(own, start_, used);
        start_ = own;
        put_ = own + used;
        end_ = own + size;
        return;
    }
    size_t size = static_cast<size_t>(end_ - start_);
    while (size - used < more)
        size *= 2;
    char* bigger = new char[size];
    memcpy(bigger, start_, used);
    if (start_ != local_)
        delete[] start_;
    start_ = bigger;
    put_ = bigger + used;
    end_ = bigger + size;
}

ZaCMDLine& ZaCMDLine::addValue(const char* text, size_t length, const char feed[2])
{
    const char* p = text;
    const char* end = text + length;
    while (p < end) {
        const char* stop = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(end - p)));
        if (!stop) {
            add(p, static_cast<size_t>(end - p));
            break;
        }
        add(p, static_cast<size_t>(stop - p)).add(feed, 2);
        p = stop + 1;
    }
    if (length > 0 && end[-1] == '\\')
        add(' ');
    return *this;
}

void ZaCMDLine::write()
{
    const bool broken = broken_;
    add('\n');
    if (direct_)
        LinePutArea::step(direct_, static_cast<int>(put_ - start_));
    else
        ZtPutText(out_, start_, static_cast<size_t>(put_ - start_));
    if (broken)
        out_.setstate(std::ios::badbit);
}

bool cmdPlainStream(const std::ostream& out)
{
    return out.width() == 0;
}

void writeYesNo(std::ostream& out, bool value)
{
    out << (value ? "YES" : "NO");
}

namespace {

// The longest line stored straight in the stream's buffer by putLine.
const size_t LongestPutLine = 4096;

// memcpy of n bytes, short pieces (the usual keys and values) without a call: two
// overlapping words read from within the piece.
inline void copyPiece(char* to, const char* from, size_t n)
{
    if (n > 16) {
        memcpy(to, from, n);
    } else if (n >= 8) {
        uint64_t head, tail;
        memcpy(&head, from, 8);
        memcpy(&tail, from + n - 8, 8);
        memcpy(to, &head, 8);
        memcpy(to + n - 8, &tail, 8);
    } else if (n >= 4) {
        uint32_t head, tail;
        memcpy(&head, from, 4);
        memcpy(&tail, from + n - 4, 4);
        memcpy(to, &head, 4);
        memcpy(to + n - 4, &tail, 4);
    } else if (n > 0) {
        to[0] = from[0];
        to[n / 2] = from[n / 2];
        to[n - 1] = from[n - 1];
    }
}

// The buffer of a stream that takes a text of n bytes into its put area as ZtPutText
// would store it there (good, padding nothing, unbuffered in no way, room for n bytes);
// null otherwise.
inline std::streambuf* roomyBuffer(std::ostream& out, size_t n)
{
    if (out.rdstate() != std::ios_base::goodbit || out.width() != 0 || out.tie() ||
        (out.flags() & std::ios_base::unitbuf))
        return nullptr;
    std::streambuf* buffer = out.rdbuf();
    char* at = buffer ? LinePutArea::next(buffer) : nullptr;
    return at && static_cast<size_t>(LinePutArea::end(buffer) - at) >= n ? buffer : nullptr;
}

// The indentation, the pieces a, b and c, a line feed, stored straight in the stream
// buffer's put area, under the conditions in which ZtPutText would store them there:
// the stream good, padding nothing, unbuffered in no way, and room for the whole line.
// False, with nothing written, when the indentation is not of shared blanks or the line
// must take the general way; the caller then does.
inline bool putLineAt(std::ostream& out, long level, const char* a, size_t na, const char* b, size_t nb,
                      const char* c = "", size_t nc = 0)
{
    if (level < 0 || na > LongestPutLine || nb > LongestPutLine || nc > LongestPutLine)
        return false;
    const size_t n = 2 * static_cast<size_t>(level) + na + nb + nc + 1;
    std::streambuf* buffer = n <= LongestPutLine ? roomyBuffer(out, n < BlankFill ? BlankFill : n) : nullptr;
    if (!buffer)
        return false;
    char* const at = LinePutArea::next(buffer);
    memset(at, ' ', BlankFill);   // at least the indentation, in one stretch
    char* p = at + 2 * level;
    copyPiece(p, a, na);
    p += na;
    copyPiece(p, b, nb);
    p += nb;
    copyPiece(p, c, nc);
    p += nc;
    *p++ = '\n';
    LinePutArea::step(buffer, static_cast<int>(p - at));
    return true;
}

// putLineAt at the present indentation.
inline bool putLine(std::ostream& out, const char* a, size_t na, const char* b, size_t nb, const char* c = "",
                    size_t nc = 0)
{
    return putLineAt(out, indentRecord ? sharedBlankLevel(indentRecord->indent) : -1, a, na, b, nb, c, nc);
}

// True when the n bytes of text are written as they are in an entry value: no line
// feed, no backslash at the end.
inline bool plainEntryValue(const char* text, size_t n)
{
    return (n == 0 || text[n - 1] != '\\') && !memchr(text, '\n', n);
}

// cmdCheckValue of the n bytes of text, without building a string unless it fails.
void checkText(const char* what, const char* text, size_t n)
{
    if (activeCheck && !activeCheck->failed() && !ZtLineCarriesValue(text, n, ZtValuePlace::EntryLine))
        activeCheck->fail(what, ZtStr(text, static_cast<int>(n)));
}

}  // namespace

bool cmdPutBlock(std::ostream& out, const char* name, size_t nameLength, const ZaCMDBlockEntry* entries, int count)
{
    if (count < 0 || count > 8)
        return false;
    bool numbers = false;
    for (int i = 0; i < count; ++i) {
        if (entries[i].word && entries[i].checked && activeCheck)
            checkWrittenWord(entries[i].key, entries[i].word);
        numbers = numbers || !entries[i].word;
    }
    const long level = indentRecord ? sharedBlankLevel(indentRecord->indent) : -1;
    if (level < 0 || static_cast<size_t>(level) + 1 >= KnownBlankLevels || nameLength > LongestPutLine ||
        (numbers && (out.precision() != 6 || !ZtHasDefaultFormat(out))))
        return false;
    const size_t outer = 2 * static_cast<size_t>(level);
    char texts[8][32];
    const char* values[8];
    size_t lengths[8];
    size_t n = outer + nameLength + 3 + outer + 2;   // "name {" and "}" lines
    for (int i = 0; i < count; ++i) {
        const ZaCMDBlockEntry& e = entries[i];
        if (!e.key || e.keyLength > LongestPutLine)
            return false;
        if (e.word) {
            values[i] = e.word;
            lengths[i] = strlen(e.word);
            if (lengths[i] > LongestPutLine)
                return false;
        } else {
            const int length = ZtDefaultDoubleText(static_cast<double>(e.value), texts[i]);
            if (length < 0)
                return false;
            values[i] = texts[i];
            lengths[i] = static_cast<size_t>(length);
        }
        n += outer + 2 + e.keyLength + 2 + lengths[i] + 1;
    }
    // Every line starts with a stretch of BlankFill blanks that the line then overwrites.
    std::streambuf* buffer = n <= 16 * LongestPutLine ? roomyBuffer(out, n + BlankFill) : nullptr;
    if (!buffer)
        return false;
    char* const at = LinePutArea::next(buffer);
    char* p = at;
    memset(p, ' ', BlankFill);
    p += outer;
    copyPiece(p, name, nameLength);
    p += nameLength;
    memcpy(p, " {\n", 3);
    p += 3;
    for (int i = 0; i < count; ++i) {
        memset(p, ' ', BlankFill);
        p += outer + 2;
        copyPiece(p, entries[i].key, entries[i].keyLength);
        p += entries[i].keyLength;
        memcpy(p, ": ", 2);
        p += 2;
        copyPiece(p, values[i], lengths[i]);
        p += lengths[i];
        *p++ = '\n';
    }
    memset(p, ' ', BlankFill);
    p += outer;
    memcpy(p, "}\n", 2);
    p += 2;
    LinePutArea::step(buffer, static_cast<int>(p - at));
    return true;
}

void cmdWriteLineN(std::ostream& out, const char* text, size_t length)
{
    if (length != cmdNullKey && putLine(out, text, length, "", 0))
        return;
    if (cmdPlainStream(out)) {
        ZaCMDLine(out).add(text).write();
        return;
    }
    out << cmdIndent().indent.chars() << text << '\n';
}

namespace {

// key, ": " and the n bytes of text as cmdWriteEntry writes a string's.
void writeContinuedEntry(std::ostream& out, const char* key, size_t keyLength, const char* text, size_t n)
{
    if (keyLength != cmdNullKey && plainEntryValue(text, n) && putLine(out, key, keyLength, ": ", 2, text, n))
        return;
    ZaCMDLine line(out);
    line.add(key).add(": ", 2).addValue(text, n, "\\\n");
    line.write();
}

}  // namespace

void cmdWriteTextEntryN(std::ostream& out, const char* key, size_t keyLength, const char* text)
{
    if (!text) {
        if (activeCheck)
            cmdCheckValue(key, ZtStr(text), ZtValuePlace::EntryLine);
        cmdWriteEntryN(out, key, keyLength, ZtStr(text));
        return;
    }
    const size_t n = strlen(text);
    if (activeCheck)
        checkText(key, text, n);
    if (cmdPlainStream(out))
        writeContinuedEntry(out, key, keyLength, text, n);
    else
        cmdWriteEntryN(out, key, keyLength, ZtStr(text));
}

void cmdWriteEntryN(std::ostream& out, const char* key, size_t keyLength, const ZtStr& value)
{
    if (activeCheck)
        cmdCheckValue(key, value, ZtValuePlace::EntryLine);
    if (cmdPlainStream(out) && !value.isNull()) {
        writeContinuedEntry(out, key, keyLength, value.chars(), static_cast<size_t>(value.length()));
        return;
    }
    out << cmdIndent().indent.chars() << key << ": ";
    if (value.isNull()) {
        out.setstate(std::ios::badbit);
        out << '\n';
        return;
    }
    const char* p = value.chars();
    const int n = value.length();
    for (int i = 0; i < n; ++i) {
        if (p[i] == '\n')
            out << '\\';   // the entry reader joins a line ending in a backslash
        out << p[i];
    }
    if (n > 0 && p[n - 1] == '\\')
        out << ' ';        // trimmed by the reader; keeps the next line apart
    out << '\n';
}

void cmdWriteEntryN(std::ostream& out, const char* key, size_t keyLength, int value)
{
    if (ZtHasDefaultFormat(out)) {
        char text[24];
        int length = ZtIntegerText(value, text);
        if (keyLength != cmdNullKey && putLine(out, key, keyLength, ": ", 2, text, static_cast<size_t>(length)))
            return;
        ZaCMDLine(out).add(key).add(": ", 2).add(text, static_cast<size_t>(length)).write();
        return;
    }
    out << cmdIndent().indent.chars() << key << ": " << value << '\n';
}

void cmdWriteFloat(std::ostream& out, float value)
{
    // The stream's own formatting is only taken over while the stream is in its default
    // state; anything else goes through the stream.
    char text[32];
    int length = ZtStreamDoubleText(out, static_cast<double>(value), text);
    if (length < 0)
        out << static_cast<double>(value);
    else
        ZtPutText(out, text, static_cast<size_t>(length));
}

void cmdWriteEntryN(std::ostream& out, const char* key, size_t keyLength, float value)
{
    char text[32];
    int length = ZtStreamDoubleText(out, static_cast<double>(value), text);
    if (length >= 0) {
        if (keyLength != cmdNullKey && putLine(out, key, keyLength, ": ", 2, text, static_cast<size_t>(length)))
            return;
        ZaCMDLine(out).add(key).add(": ", 2).add(text, static_cast<size_t>(length)).write();
        return;
    }
    out << cmdIndent().indent.chars() << key << ": ";
    cmdWriteFloat(out, value);
    out << '\n';
}

void cmdWriteYesNoEntryN(std::ostream& out, const char* key, size_t keyLength, bool value)
{
    if (keyLength != cmdNullKey && putLine(out, key, keyLength, value ? ": YES" : ": NO", value ? 5 : 4))
        return;
    if (cmdPlainStream(out)) {
        ZaCMDLine(out).add(key).add(value ? ": YES" : ": NO").write();
        return;
    }
    out << cmdIndent().indent.chars() << key << ": ";
    writeYesNo(out, value);
    out << '\n';
}

void cmdWriteWordEntryN(std::ostream& out, const char* key, size_t keyLength, const char* word)
{
    if (activeCheck)
        checkWrittenWord(key, word);
    if (word && keyLength != cmdNullKey && putLine(out, key, keyLength, ": ", 2, word, strlen(word)))
        return;
    if (cmdPlainStream(out)) {
        ZaCMDLine(out).add(key).add(": ", 2).add(word).write();
        return;
    }
    out << cmdIndent().indent.chars() << key << ": " << word << '\n';
}

void cmdOpenBlockN(std::ostream& out, const char* name, size_t length)
{
    // The line at a shared blank level, then the next level's shared string.
    const long level = indentRecord ? sharedBlankLevel(indentRecord->indent) : -1;
    if (level >= 0 && static_cast<size_t>(level) + 1 < KnownBlankLevels && length != cmdNullKey &&
        putLineAt(out, level, name, length, " {", 2)) {
        indentRecord->indent = knownBlankIndents()[level + 1];
        return;
    }
    if (cmdPlainStream(out))
        ZaCMDLine(out).add(name).add(" {", 2).write();
    else
        out << cmdIndent().indent.chars() << name << " {\n";
    cmdIndentMore();
}

void cmdCloseBlock(std::ostream& out)
{
    // The level before, then the line at it.
    const long level = indentRecord ? sharedBlankLevel(indentRecord->indent) : -1;
    if (level > 0 && putLineAt(out, level - 1, "}", 1, "", 0)) {
        indentRecord->indent = knownBlankIndents()[level - 1];
        return;
    }
    cmdIndentLess();
    if (putLine(out, "}", 1, "", 0))
        return;
    if (cmdPlainStream(out))
        ZaCMDLine(out).add('}').write();
    else
        out << cmdIndent().indent.chars() << "}\n";
}

void cmdWriteAxisMapEntry(std::ostream& out, const char* key, const ZtArray<ZaCMAxisMap::Type_t>& axisMap)
{
    if (!cmdPlainStream(out)) {
        cmdWriteEntry(out, key, axisMapText(axisMap));
        return;
    }
    // The names first, in order: an invalid type aborts before anything is written.
    const char* names[3];
    for (int i = 0; i < 3; ++i)
        names[i] = axisMapName(i < axisMap.count() ? axisMap[i] : ZaCMAxisMap::Invalid);
    ZaCMDLine(out).add(key).add(": ", 2).add(names[0]).add(' ').add(names[1]).add(' ').add(names[2]).write();
}
