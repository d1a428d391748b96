// Reference-counted strings.
//
// A ZtStr is a handle on a shared representation plus an offset: copies and tails
// (right, from, takeToken, removal at the front) share the characters; every in-place
// change first detaches when the representation is shared (copy on write).
//
// The null string has no representation and is distinct from the empty string; null is
// how the system says "no value" (missing variable, end of input, no token).
// Null-safe: the constructors, copy, assignments, format, the destructor, isNull, == and
// !=, and the stream readers read, readWord and readLine. The other operations treat a
// null string as empty (callers should not rely on it). Positions and counts are the
// caller's to keep within the text; out-of-range values are clamped so that no
// operation leaves the text.
//
// format, formatV and appendFormat format into a 1024-byte buffer: at most 1023 characters,
// longer output is cut without notice.
//
// The whole system runs on one thread: no locks, no thread-local storage; a cache is a
// plain static or a member of the object that uses it. The plain reference count of the
// shared representation relies on this.
#ifndef ZTSTR_H
#define ZTSTR_H

#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <set>

#include "ZtArray.h"

// The shared representation. The buffer holds a zero byte at index size-1; its capacity
// is size rounded up to a multiple of 4. Record and buffer are one allocation: the
// characters follow the record.
struct ZtStrRep
{
    char* chars;
    int64_t size;   // text length from the buffer's start + 1
    int32_t refs;   // handles using it (a plain count: one thread)
};

class ZtAbstractEnv;
class ZtStatusChain;
class ZtPoint;
template <class T> class ZtList;

class ZtStr
{
public:
    // Construction, assignment, access
    ZtStr() : rep_(nullptr), offset_(0) {}   // null
    ZtStr(const char* text);          // null pointer: null; "" : empty
    ZtStr(const char* text, int n);   // n characters as by strncpy (zero-padded); null pointer: null
    ZtStr(const ZtStr& other) : rep_(other.rep_), offset_(other.offset_)   // shares
    {
        if (rep_)
            ++rep_->refs;
    }
    ~ZtStr()
    {
        if (rep_ && --rep_->refs <= 0)
            freeRep(rep_);
    }

    ZtStr& operator=(const char* text);   // a tail of this string's own buffer only moves the offset
    ZtStr& operator=(const ZtStr& other)
    {
        if (this == &other)
            return *this;
        ZtStrRep* old = rep_;
        rep_ = other.rep_;
        offset_ = other.offset_;
        if (rep_)
            ++rep_->refs;   // before the release: both may share it
        if (old && --old->refs <= 0)
            freeRep(old);
        return *this;
    }
    ZtStr& format(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    ZtStr& formatV(const char* fmt, va_list args);   // format with the arguments of a caller

    const char* chars() const { return rep_ ? rep_->chars + offset_ : ""; }
    int length() const { return rep_ ? static_cast<int>(rep_->size - offset_ - 1) : 0; }
    bool isNull() const { return rep_ == nullptr; }
    bool isValidIndex(int i) const { return i >= 0 && i < length(); }
    char* newCString() const;         // length + 1 bytes, released by the caller with delete[]
    // A string that takes over a block from malloc holding the record's room
    // (BlockHeader bytes), then length characters and at least one byte more, without
    // copying; the characters after a zero byte among them become zero bytes, as the
    // (text, n) constructor gives.
    enum { BlockHeader = sizeof(ZtStrRep) };
    static ZtStr takeBlock(void* block, int64_t length);
    void checkTerminator() const;     // aborts when the text's terminator is not at length()

    // Gives this handle a private copy of its own text when the representation is shared.
    void detach();
    int refCount() const;             // handles sharing the representation; 0 for null

    // In-place changes; each returns the string itself.
    ZtStr& toUpper();
    ZtStr& toLower();
    ZtStr& remove(int position, int count);
    ZtStr& removeAt(int position);
    ZtStr& removeRange(int first, int last);   // first..last-1
    ZtStr& removeFirst(const char* text);
    // With stopAtLineBreak a carriage return or line feed ends the removal.
    ZtStr& stripLeadingSpace(bool stopAtLineBreak = false);
    ZtStr& stripTrailingSpace();
    ZtStr& removeAllSpace();
    ZtStr& replace(int position, int count, const char* text);
    ZtStr& replaceFirst(const char* pattern, const char* text);
    ZtStr& replaceAll(const char* pattern, const char* text);
    ZtStr& prependFill(int n, char c);
    ZtStr& appendFill(int n, char c);
    ZtStr& setLength(int n);                   // pads with blanks or cuts
    ZtStr& setChar(int position, char c);
    ZtStr& insert(int position, const char* text);
    ZtStr& insert(int position, const char* text, int n);   // text may lie inside this string
    ZtStr& insert(int position, char c);
    ZtStr& append(const char* text);
    ZtStr& appendFormat(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    ZtStr& appendPadded(const char* text, int width);       // cut or padded with blanks
    ZtStr& removeCommonIndent();
    // This string becomes the common prefix of the names: the empty string for fewer
    // than two names or when they share no start.
    void setCommonPrefix(const std::set<ZtStr>& names);
    // This string the common prefix and suffix the common suffix of the names, each
    // shortened by their largest overlap within one name, so that they never overlap.
    void setCommonAffixes(ZtStr& suffix, const std::set<ZtStr>& names);

    // New strings (the source is unchanged)
    ZtStr left(int n) const;                   // cut or padded with blanks to n
    ZtStr right(int n) const;                  // last n, shared; n < 1: a new empty string
    ZtStr from(int position) const;            // to the end, shared
    ZtStr dropRight(int n) const;
    ZtStr mid(int position, int n) const;      // padded or cut to n; n <= 0: the whole string
    ZtStr substring(int position, int n) const;   // n clamped; n == 0: a new empty string
    ZtStr without(int position, int count) const;
    // The first token after leading delimiters; null when there is none.
    ZtStr firstToken(const char* delimiters) const;
    // The first token, cut from this string with the one delimiter after it; this string
    // becomes null when the token reaches its end or there is no token.
    ZtStr takeToken(const char* delimiters);
    // The text before the first line feed, cut with the line feed; without one the whole
    // string, leaving this one null. Null gives null.
    ZtStr takeLine();
    // The pieces between occurrences of c; the last piece is always added.
    ZtDArray<ZtStr> split(char c) const;
    ZtDArray<ZtStr> lines() const;
    // Words wrapped at width columns (tab stops every tab columns); words longer than
    // the width are never broken.
    ZtStr wordWrapped(int width, int tab) const;
    // This string becomes name without its trailing digits; their value is stored, or 1
    // when there are none.
    ZtStr& splitTrailingNumber(int* number, const ZtStr& name);

    // Search; results through a pointer are written only on success.
    bool find(const char* text, int* position = nullptr) const;
    bool find(char c, int* position = nullptr) const;
    bool findNth(char c, int n, int* position = nullptr) const;   // n counts from 1
    bool findLast(char c, int* position = nullptr) const;
    int lastIndexOf(char c) const;             // 2147483647 when absent
    int count(char c) const;
    int trailingSlashCount() const;
    bool firstDigit(int* position) const;
    int identifierLength() const;              // leading letter or '_', then letters, digits, '_'

    // Comparison. A null string equals only a null string or a null pointer.
    bool operator==(const char* text) const
    {
        if (!rep_ || !text)
            return !rep_ && !text;
        return std::strcmp(rep_->chars + offset_, text) == 0;
    }
    bool operator==(const ZtStr& other) const
    {
        if (!rep_ || !other.rep_)
            return !rep_ && !other.rep_;
        if (rep_ == other.rep_ && offset_ == other.offset_)
            return true;
        return std::strcmp(rep_->chars + offset_, other.rep_->chars + other.offset_) == 0;
    }
    bool operator!=(const char* text) const { return !(*this == text); }
    bool operator!=(const ZtStr& other) const { return !(*this == other); }
    int compare(const char* text) const;                   // strcmp
    int compare(const char* text, int n) const;            // strncmp
    int comparePrefix(const char* prefix) const;           // 0 when this starts with prefix
    int compareNoCase(const char* text, int n) const;      // at most n characters
    int comparePrefixNoCase(const char* prefix) const;
    int compareNoCase(const char* text) const;             // whole strings
    // Embedded numbers compare by value: "take9" before "take10".
    int compareNumeric(const ZtStr& other) const;
    bool endsWith(const ZtStr& other) const;

    // Conversions of the whole string; true on success. Leading white space is accepted,
    // anything after the number is not.
    bool toDouble(double* value, bool allowNonFinite = false) const;   // value always stored
    bool toFloat(float* value, bool allowNonFinite = false) const;     // value always stored
    bool toLong(long* value) const;
    bool toInt(int* value) const;
    bool toHex(int* value) const;
    bool toBool(bool* value) const;   // 1/TRUE/ON/YES and 0/FALSE/OFF/NO, case ignored
    // A base-10 integer at the start; stores it and the characters consumed. False only
    // when the number is out of range.
    bool readLeadingInt(int* value, int* consumed) const;

    // Streams. A null string writes nothing and sets the stream's bad state.
    std::ostream& printOn(std::ostream& out) const;
    // At most n-1 characters up to the delimiter (which stays in the stream).
    std::istream& read(std::istream& in, int n, char delimiter = '\n');
    // The next white-space delimited word; unchanged when the stream has failed.
    std::istream& readWord(std::istream& in);
    // The next line without its line feed and a final carriage return; null at the end
    // of input.
    std::istream& readLine(std::istream& in);

    // Token readers: each takes a token off the front of the string (leading white space
    // skipped first) and records its error in the chain; on failure the token stays.
    // Defined with the free forms in ZtTokenReader.cpp.
    ZtStr readIdentifier(ZtStatusChain& status);
    bool readLong(long* value, ZtStatusChain& status);
    bool readLong(long* value);
    bool readInt(int* value, ZtStatusChain& status);
    bool readInt(int* value);
    bool readUnsigned(unsigned long* value);
    bool readUnsigned(unsigned int* value);
    bool readBool(int* value, ZtStatusChain& status);
    bool readDouble(double* value, bool report, ZtStatusChain& status);
    bool readDouble(double* value, bool report);
    bool readFloat(float* value, ZtStatusChain& status);
    bool readFloat(float* value);
    bool readPoint(ZtPoint& point, ZtStatusChain& status);
    bool readPointList(ZtList<ZtPoint>& points);
    bool readColor(int* value);
    bool readTimecodeRate(int* value, ZtStatusChain& status);
    bool readTimecodeRate(int* value);
    bool readToken(const char* delimiters, ZtStr& token, ZtStatusChain& status);
    bool readUntil(char c, ZtStr& token);
    bool expect(const char* expected, ZtStatusChain& status);
    bool readDelimited(char quote, ZtStr& token, ZtStatusChain& status);
    bool readQuoted(ZtStr& token, ZtStatusChain& status);
    bool readSingleQuoted(ZtStr& token);
    void skipLine();
    void skipSpace(bool comments, bool stopAtLineBreak);
    void skipSpace(bool comments);

    // Name helpers (defined with the free forms in ZtDiagnostics.cpp and ZtStrMatcher.cpp).
    bool isValidBodyName(ZtStatusChain& status) const;
    void shortenCommonSuffix(ZtStr& suffix) const;    // this string is the next name
    bool isSwitchWord() const;
    ZtStr& escapeRegexChars();

    // Environment-dependent operations (defined with the environment, ZtSystemEnv.cpp).
    // "$NAME" references are replaced by the variables' values; undefined ones stay.
    ZtStr& expandVars(const ZtAbstractEnv& env);
    ZtStr& expandVars();                             // process environment
    // As expandVars, with trailing '/' removed from each value.
    ZtStr& expandPathVars(const ZtAbstractEnv& env);
    ZtStr& expandPathVars();
    // A path below the variable's value becomes "$NAME/..."; true when changed.
    bool collapseEnvVar(const ZtStr& name, const ZtAbstractEnv& env);
    bool collapseEnvVar(const ZtStr& name);          // process environment
    // strcoll after the process locale has been set from LANG once.
    int compareLocale(const char* text) const;

private:
    // Frees the record and its characters; kept out of line (see ZtStr.cpp).
    static void freeRep(ZtStrRep* rep);
    void release();
    // Takes a new representation (not null) from its start, counting it up.
    void adopt(ZtStrRep* rep);
    void assignText(const char* text, int64_t n);
    // Replaces count characters at position by n characters of text, or by n copies of
    // fill when text is null. Detaches first; text may lie in this string's buffer.
    void splice(int64_t position, int64_t count, const char* text, int64_t n, char fill = ' ');

    ZtStrRep* rep_;
    int64_t offset_;
};

inline bool operator==(const char* text, const ZtStr& s) { return s == text; }
inline bool operator!=(const char* text, const ZtStr& s) { return !(s == text); }

bool operator<(const ZtStr& a, const ZtStr& b);
bool operator>(const ZtStr& a, const ZtStr& b);
bool operator<=(const ZtStr& a, const ZtStr& b);
bool operator>=(const ZtStr& a, const ZtStr& b);
bool operator<(const ZtStr& a, const char* b);
bool operator>(const ZtStr& a, const char* b);
bool operator<=(const ZtStr& a, const char* b);
bool operator>=(const ZtStr& a, const char* b);
bool operator<(const char* a, const ZtStr& b);
bool operator>(const char* a, const ZtStr& b);
bool operator<=(const char* a, const ZtStr& b);
bool operator>=(const char* a, const ZtStr& b);

// Concatenations, always in a new representation.
ZtStr operator+(const ZtStr& a, const char* b);
ZtStr operator+(const ZtStr& a, const ZtStr& b);
ZtStr operator+(const char* a, const ZtStr& b);

std::ostream& operator<<(std::ostream& out, const ZtStr& s);
std::istream& operator>>(std::istream& in, ZtStr& s);   // readWord

// The name's base followed by its trailing number plus 1: "body" gives "body2",
// "body7" gives "body8".
ZtStr ZtNextNumberedName(const ZtStr& name);

#endif
