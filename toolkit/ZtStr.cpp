/*
 * Implements a reference-counted string whose handles can share one heap block holding a record
 * and the characters behind it. A handle is a record pointer and an offset into the text, so
 * suffixes and what remains after taking a token or line need no copy; a null pointer is the null
 * string. Changes to the characters first give the handle a buffer of its own, by detach or inside
 * splice, through which edits that change the length mostly go. Searching, comparing and
 * converting rely on the terminator kept at the end of the buffer.
 */
#include "ZtStr.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <ostream>

#include "ZtCharClass.h"
#include "ZtFatal.h"
#include "ZtStreamNumber.h"

namespace {

const int kFormatBufferSize = 1024;
const int kReadBlock = 256;   // 255 characters and a terminator

// Rounds up to a multiple of four: 5 gives 8, and 8 stays 8. Small changes of length can then stay
// within the same block.
int64_t capacityFor(int64_t size)
{
    return (size + 3) & ~int64_t(3);
}

// The record and the buffer in one block.
std::size_t blockSize(int64_t size)
{
    return sizeof(ZtStrRep) + static_cast<std::size_t>(capacityFor(size));
}

[[noreturn]] __attribute__((noinline)) void outOfMemory(int64_t size)
{
    ZtOutOfMemory(blockSize(size));
}

// A record with refs 0 and a terminated buffer of length + 1 bytes.
ZtStrRep* newRep(int64_t length)
{
    // Apart from the terminator the characters are uninitialized, so the caller has to fill them.
    // It must also count its own use, by adopt or by setting refs to 1.
    void* block = std::malloc(blockSize(length + 1));
    if (!block)
        outOfMemory(length + 1);
    ZtStrRep* rep = static_cast<ZtStrRep*>(block);
    rep->chars = reinterpret_cast<char*>(rep + 1);
    rep->size = length + 1;
    rep->refs = 0;
    rep->chars[length] = '\0';
    return rep;
}

// Sets the size of a representation that only one handle uses, reallocating the block
// only when the rounded capacity changes (so the record may move); the characters that
// still fit are kept and the buffer is terminated at the new size.
ZtStrRep* resizeRep(ZtStrRep* rep, int64_t size)
{
    // Sizes 6 and 8 both round to 8, so the block stays; going to 9 needs 12 and reallocates.
    // chars points into the block itself and must be set again once the block may have moved.
    if (capacityFor(size) != capacityFor(rep->size)) {
        void* block = std::realloc(rep, blockSize(size));
        if (!block)
            outOfMemory(size);
        rep = static_cast<ZtStrRep*>(block);
        rep->chars = reinterpret_cast<char*>(rep + 1);
    }
    rep->size = size;
    rep->chars[size - 1] = '\0';
    return rep;
}

int64_t clamp(int64_t v, int64_t low, int64_t high)
{
    return v < low ? low : (v > high ? high : v);
}

// Lets a null C string act as an empty one, since strlen and strcmp must not be given null.
const char* orEmpty(const char* text)
{
    return text ? text : "";
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Construction, assignment, access

// Kept out of line: inlined into the handles, the compiler loses track of the counts and
// warns about uses after free that cannot happen.
__attribute__((noinline)) void ZtStr::freeRep(ZtStrRep* rep)
{
    std::free(rep);
}

ZtStr::ZtStr(const char* text) : rep_(nullptr), offset_(0)
{
    if (!text)
        return;
    std::size_t n = std::strlen(text);
    rep_ = newRep(static_cast<int64_t>(n));
    std::memcpy(rep_->chars, text, n);
    rep_->refs = 1;
}

ZtStr::ZtStr(const char* text, int n) : rep_(nullptr), offset_(0)
{
    if (!text)
        return;
    // A negative count gives an empty string, not a null one. With "ab" and a count of 5 the
    // length is 5: two characters and three zero bytes.
    std::size_t count = n < 0 ? 0 : static_cast<std::size_t>(n);
    rep_ = newRep(static_cast<int64_t>(count));
    // As strncpy: the text up to its terminator, zero bytes after it up to n.
    std::size_t k = strnlen(text, count);
    std::memcpy(rep_->chars, text, k);
    if (k < count)
        std::memset(rep_->chars + k, 0, count - k);
    rep_->refs = 1;
}

// Takes ownership of a block that already holds the characters behind space for the record, so
// nothing is copied. The block must come from malloc, because it is later passed to free or
// realloc, and must be as large as blockSize(length + 1), because resizeRep counts on the rounded
// capacity. From the first zero byte on, the text is cleared, as in the constructor with a count.
ZtStr ZtStr::takeBlock(void* block, int64_t length)
{
    ZtStrRep* rep = static_cast<ZtStrRep*>(block);
    rep->chars = reinterpret_cast<char*>(rep + 1);
    rep->size = length + 1;
    rep->refs = 0;
    const std::size_t n = static_cast<std::size_t>(length);
    if (const void* zero = std::memchr(rep->chars, '\0', n)) {
        const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(zero) - rep->chars);
        std::memset(rep->chars + at, 0, n - at);
    }
    rep->chars[length] = '\0';
    ZtStr text;
    text.adopt(rep);
    return text;
}

// Overwrites rep_ without releasing it, so the handle must have given up its old representation
// before.
void ZtStr::adopt(ZtStrRep* rep)
{
    rep_ = rep;
    offset_ = 0;
    ++rep_->refs;
}

void ZtStr::release()
{
    // The last handle to let go frees the block. The handle itself becomes the null string either
    // way.
    if (rep_ && --rep_->refs <= 0)
        freeRep(rep_);
    rep_ = nullptr;
    offset_ = 0;
}

void ZtStr::assignText(const char* text, int64_t n)
{
    ZtStrRep* rep = newRep(n);
    std::memcpy(rep->chars, text, static_cast<std::size_t>(n));
    release();   // after the copy: text may lie in the old buffer
    adopt(rep);
}

ZtStr& ZtStr::operator=(const char* text)
{
    if (!text) {
        release();
        return *this;
    }
    std::size_t n = std::strlen(text);
    if (rep_) {
        uintptr_t start = reinterpret_cast<uintptr_t>(rep_->chars);
        uintptr_t end = start + static_cast<uintptr_t>(rep_->size - 1);   // the terminator
        uintptr_t t = reinterpret_cast<uintptr_t>(text);
        // A text that lies in this string's own buffer and runs to its terminator is a suffix, so
        // moving the offset is enough. With the buffer at 1000 and the terminator at 1006, a text
        // at 1002 of length 4 ends at 1006 and sets the offset to 2. A text that stops at an
        // earlier zero byte fails the test and is copied.
        if (t >= start && t <= end && t + n == end) {
            offset_ = static_cast<int64_t>(t - start);
            return *this;
        }
    }
    assignText(text, static_cast<int64_t>(n));
    return *this;
}

ZtStr& ZtStr::format(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    formatV(fmt, args);
    va_end(args);
    return *this;
}

ZtStr& ZtStr::formatV(const char* fmt, va_list args)
{
    // Formatting into a local buffer lets an argument point into this string's own text, which is
    // replaced only afterwards.
    char buffer[kFormatBufferSize];
    ZtClassicFormatV(buffer, sizeof buffer, fmt, args);   // '.' whatever the locale
    return *this = buffer;
}

char* ZtStr::newCString() const
{
    int n = length();
    // The caller owns the copy and must free it with delete[].
    char* copy = new char[n + 1];
    std::memcpy(copy, chars(), static_cast<std::size_t>(n));
    copy[n] = '\0';
    return copy;
}

void ZtStr::checkTerminator() const
{
    // Aborts when a zero byte lies inside the text, since the C functions used here would then see
    // a shorter string than length tells. A null string passes.
    if (rep_ && std::strlen(chars()) != static_cast<std::size_t>(length()))
        std::abort();
}

// Must run before characters are written in place, or other handles on the same buffer would
// change too. Pointers into the old buffer no longer belong to this string afterwards. The copy
// starts at offset 0 and leaves out the part hidden before the old offset.
void ZtStr::detach()
{
    if (!rep_ || rep_->refs <= 1)
        return;
    int64_t n = length();
    ZtStrRep* rep = newRep(n);
    std::memcpy(rep->chars, chars(), static_cast<std::size_t>(n));
    --rep_->refs;
    rep_ = nullptr;
    adopt(rep);
}

int ZtStr::refCount() const
{
    return rep_ ? rep_->refs : 0;
}

// ---------------------------------------------------------------------------------------
// In-place changes

void ZtStr::splice(int64_t position, int64_t count, const char* text, int64_t n, char fill)
{
    // Replaces count characters at position by n new ones, taken from text or, when text is null,
    // made of fill. In "abcdef" with position 1, count 2 and "XYZ", the tail is 6 - 1 - 2 = 3
    // characters and the new length 6 - 2 + 3 = 7, giving "aXYZdef". Out-of-range positions and
    // counts are clamped.
    if (n < 0)
        n = 0;
    if (!rep_) {
        // A null string stays null when nothing is inserted; otherwise it starts as an empty one.
        if (n == 0)
            return;
        adopt(newRep(0));
    }
    int64_t len = length();
    position = clamp(position, 0, len);
    count = clamp(count, 0, len - position);
    if (count == 0 && n == 0) {
        detach();   // as every change does, even one that changes nothing
        return;
    }
    if (rep_->refs > 1) {
        // Shared: the result is made at once in a representation of its own (text may
        // lie in the shared one, which lives on meanwhile).
        const int64_t tail = len - position - count;
        ZtStrRep* rep = newRep(len - count + n);
        const char* old = chars();
        std::memcpy(rep->chars, old, static_cast<std::size_t>(position));
        if (text) {
            // Text from the string's own buffer is taken up to a zero byte, as its copy
            // would be on the unshared path.
            const uintptr_t start = reinterpret_cast<uintptr_t>(rep_->chars);
            const uintptr_t t = reinterpret_cast<uintptr_t>(text);
            std::size_t k = static_cast<std::size_t>(n);
            if (t >= start && t < start + static_cast<uintptr_t>(capacityFor(rep_->size)))
                k = strnlen(text, k);
            std::memcpy(rep->chars + position, text, k);
            std::memset(rep->chars + position + k, 0, static_cast<std::size_t>(n) - k);
        } else
            std::memset(rep->chars + position, fill, static_cast<std::size_t>(n));
        std::memcpy(rep->chars + position + n, old + position + count, static_cast<std::size_t>(tail));
        // The other handles keep the old representation. Its count was above one, so lowering it
        // cannot reach zero and nothing needs freeing here.
        --rep_->refs;
        rep_ = nullptr;
        adopt(rep);
        return;
    }

    // Text from this string's own buffer would move or vanish with the resize.
    ZtStr own;
    if (text) {
        uintptr_t start = reinterpret_cast<uintptr_t>(rep_->chars);
        uintptr_t t = reinterpret_cast<uintptr_t>(text);
        if (t >= start && t < start + static_cast<uintptr_t>(capacityFor(rep_->size))) {
            // The private copy stays alive until the end of the function, so text can point into
            // it after the buffer has moved.
            own = ZtStr(text, static_cast<int>(n));
            text = own.rep_->chars;
        }
    }

    int64_t tail = len - position - count;
    int64_t newLen = len - count + n;
    char* base;
    // When growing, the block is enlarged first so that the tail has room to move up. When
    // shrinking, the tail moves down first, because resizing writes the terminator at the new end
    // and may cut the block there. base is taken again after each resize.
    if (n > count) {
        rep_ = resizeRep(rep_, offset_ + newLen + 1);
        base = rep_->chars + offset_;
        std::memmove(base + position + n, base + position + count, static_cast<std::size_t>(tail));
    } else {
        base = rep_->chars + offset_;
        std::memmove(base + position + n, base + position + count, static_cast<std::size_t>(tail));
        if (n < count) {
            rep_ = resizeRep(rep_, offset_ + newLen + 1);
            base = rep_->chars + offset_;
        }
    }
    if (text)
        std::memcpy(base + position, text, static_cast<std::size_t>(n));
    else
        std::memset(base + position, fill, static_cast<std::size_t>(n));
}

ZtStr& ZtStr::toUpper()
{
    // The loop writes in place, so the buffer must be unshared first. It ends at the first zero
    // byte, even if the string is longer.
    detach();
    if (rep_)
        for (char* p = rep_->chars + offset_; *p; ++p)
            *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    return *this;
}

ZtStr& ZtStr::toLower()
{
    detach();
    if (rep_)
        for (char* p = rep_->chars + offset_; *p; ++p)
            *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    return *this;
}

ZtStr& ZtStr::remove(int position, int count)
{
    if (!rep_)
        return *this;
    int64_t len = length();
    int64_t pos = clamp(position, 0, len);
    int64_t n = clamp(count, 0, len - pos);
    if (n == 0)
        return *this;
    // At the front a shared or lightly used buffer only moves the offset.
    if (pos == 0 && (rep_->refs > 1 || offset_ + n < (rep_->size - 1) / 2)) {
        // With an unshared buffer of 100 characters, removals from the front move the offset while
        // it stays below 50; beyond that splice compacts the text. A shared buffer is not copied
        // at all, as the other handles have offsets of their own.
        offset_ += n;
        return *this;
    }
    splice(pos, n, "", 0);
    return *this;
}

ZtStr& ZtStr::removeAt(int position)
{
    return remove(position, 1);
}

ZtStr& ZtStr::removeRange(int first, int last)
{
    // last is exclusive: 2 and 5 remove three characters. A last below first gives a negative
    // count, which remove treats as zero.
    return remove(first, last - first);
}

ZtStr& ZtStr::removeFirst(const char* text)
{
    int position;
    // The length of text is measured before the removal changes the buffer, so text may point into
    // this string.
    if (text && find(text, &position))
        remove(position, static_cast<int>(std::strlen(text)));
    return *this;
}

ZtStr& ZtStr::stripLeadingSpace(bool stopAtLineBreak)
{
    const char* p = chars();
    int n = 0;
    // With stopAtLineBreak the scan ends at a CR or LF, so blank space is stripped from the
    // current line only.
    while (p[n] && ZtIsLocaleSpace(p[n]) && !(stopAtLineBreak && (p[n] == '\r' || p[n] == '\n')))
        ++n;
    return remove(0, n);
}

ZtStr& ZtStr::stripTrailingSpace()
{
    const char* p = chars();
    int len = length();
    int n = len;
    while (n > 0 && ZtIsLocaleSpace(p[n - 1]))
        --n;
    if (n < len)
        splice(n, len - n, "", 0);
    return *this;
}

ZtStr& ZtStr::removeAllSpace()
{
    if (!rep_)
        return *this;
    const char* p = chars();
    int len = length();
    int first = 0;
    while (first < len && !ZtIsLocaleSpace(p[first]))
        ++first;
    // Returning here spares a shared buffer the copy that detach would make.
    if (first == len)
        return *this;
    detach();
    // p may point into the buffer that detach has left, so base is taken anew; the index first
    // still fits. kept never passes i, so the move can run in place: "a b c" packs to "abc" with
    // kept at 3, and the last two characters are cut.
    char* base = rep_->chars + offset_;
    int kept = first;
    for (int i = first; i < len; ++i)
        if (!ZtIsLocaleSpace(base[i]))
            base[kept++] = base[i];
    splice(kept, len - kept, "", 0);
    return *this;
}

ZtStr& ZtStr::replace(int position, int count, const char* text)
{
    // A null text counts as empty, so the call then only deletes.
    text = orEmpty(text);
    splice(position, count, text, static_cast<int64_t>(std::strlen(text)));
    return *this;
}

ZtStr& ZtStr::replaceFirst(const char* pattern, const char* text)
{
    int position;
    if (!pattern || !find(pattern, &position))
        return *this;
    text = orEmpty(text);
    std::size_t plen = std::strlen(pattern);
    std::size_t tlen = std::strlen(text);
    // Equal lengths need no shift, so the characters are simply overwritten in place.
    if (plen == tlen) {
        ZtStr copy(text);   // text may lie in the buffer that detach leaves
        detach();
        std::memcpy(rep_->chars + offset_ + position, copy.chars(), tlen);
    } else {
        replace(position, static_cast<int>(plen), text);
    }
    return *this;
}

ZtStr& ZtStr::replaceAll(const char* pattern, const char* text)
{
    // An empty pattern matches nowhere (it would match without end).
    if (!rep_ || !pattern || !*pattern)
        return *this;
    // Pattern and replacement are copied because either may lie in this string's buffer, which the
    // loop changes.
    ZtStr pat(pattern);
    ZtStr with(orEmpty(text));
    int64_t plen = pat.length();
    int64_t tlen = with.length();
    detach();
    int64_t start = 0;
    for (;;) {
        // Fetched anew in each round, since splice may have moved the buffer.
        const char* base = chars();
        const char* hit = std::strstr(base + start, pat.chars());
        if (!hit)
            break;
        int64_t position = hit - base;
        if (plen == tlen)
            std::memcpy(rep_->chars + offset_ + position, with.chars(), static_cast<std::size_t>(tlen));
        else
            splice(position, plen, with.chars(), tlen);
        // The search resumes behind the inserted text, so a replacement that contains the pattern
        // is not matched again. Replacing "a" by "aa" in "aba" continues at 2, then at 5, and ends
        // with "aabaa".
        start = position + tlen;
    }
    return *this;
}

ZtStr& ZtStr::prependFill(int n, char c)
{
    // The null text tells splice to use the fill character.
    if (n > 0)
        splice(0, 0, nullptr, n, c);
    return *this;
}

ZtStr& ZtStr::appendFill(int n, char c)
{
    if (n > 0)
        splice(length(), 0, nullptr, n, c);
    return *this;
}

ZtStr& ZtStr::setLength(int n)
{
    int len = length();
    // A negative length counts as zero. Growing pads with blanks, so left, mid and appendPadded
    // also return padded text when asked for more than there is.
    if (n < 0)
        n = 0;
    if (n < len)
        splice(n, len - n, "", 0);
    else if (n > len)
        splice(len, 0, nullptr, n - len, ' ');
    return *this;
}

ZtStr& ZtStr::setChar(int position, char c)
{
    // An invalid position is refused before detach, so it causes no copy.
    if (position < 0 || position >= length())
        return *this;
    detach();
    rep_->chars[offset_ + position] = c;
    return *this;
}

ZtStr& ZtStr::insert(int position, const char* text)
{
    text = orEmpty(text);
    splice(position, 0, text, static_cast<int64_t>(std::strlen(text)));
    return *this;
}

ZtStr& ZtStr::insert(int position, const char* text, int n)
{
    if (!text || n <= 0)
        return *this;
    // The inserted text ends at its first zero byte even if n is larger.
    splice(position, 0, text, static_cast<int64_t>(strnlen(text, static_cast<std::size_t>(n))));
    return *this;
}

ZtStr& ZtStr::insert(int position, char c)
{
    splice(position, 0, &c, 1);
    return *this;
}

ZtStr& ZtStr::append(const char* text)
{
    return insert(length(), text);
}

ZtStr& ZtStr::appendFormat(const char* fmt, ...)
{
    // Formatted apart first, so arguments may point into this string.
    ZtStr piece;
    va_list args;
    va_start(args, fmt);
    piece.formatV(fmt, args);
    va_end(args);
    return append(piece.chars());
}

ZtStr& ZtStr::appendPadded(const char* text, int width)
{
    ZtStr piece(orEmpty(text));
    // Gives exactly width characters: "ab" with 4 becomes "ab" and two blanks, and "abcdef" with 4
    // becomes "abcd".
    piece.setLength(width);
    return append(piece.chars());
}

ZtStr& ZtStr::removeCommonIndent()
{
    if (!rep_)
        return *this;
    ZtDArray<ZtStr> lines;
    ZtStr rest(*this);
    while (!rest.isNull())
        lines.append(rest.takeLine());

    // Each round removes the indent that the non-empty lines share, made of one kind of white
    // space, until none is left. Lines starting with two blanks and a tab lose the blanks in the
    // first round and the tab in the second. A line of white space alone can limit a round, but
    // once emptied it is ignored.
    for (;;) {
        int smallest = -1;
        char indent = '\0';
        for (int i = 0; i < lines.count(); ++i) {
            const ZtStr& line = lines[i];
            if (line.length() == 0)
                continue;
            const char* p = line.chars();
            int run = 0;
            while (p[run] && ZtIsLocaleSpace(p[run])) {
                // The first white space found in a round sets the kind. A line that starts with
                // another character then has a run of 0, which ends the work.
                if (!indent)
                    indent = p[run];
                if (p[run] != indent)
                    break;
                ++run;
            }
            if (smallest < 0 || run < smallest)
                smallest = run;
        }
        if (smallest <= 0)
            break;
        for (int i = 0; i < lines.count(); ++i)
            if (lines[i].length() > 0)
                lines[i].remove(0, smallest);
    }

    ZtStr joined("");
    for (int i = 0; i < lines.count(); ++i) {
        if (joined.length() > 0)
            joined.append("\n");
        joined.append(lines[i].chars());
    }
    return *this = joined;
}

// ---------------------------------------------------------------------------------------
// New strings

ZtStr ZtStr::left(int n) const
{
    ZtStr result(*this);
    result.setLength(n);
    return result;
}

ZtStr ZtStr::right(int n) const
{
    // Only the offset moves, so the result shares the buffer and is cheap even for long texts. A
    // count beyond the length gives the whole string.
    if (n < 1)
        return ZtStr("");
    int len = length();
    if (n > len)
        n = len;
    ZtStr result(*this);
    result.offset_ += len - n;
    return result;
}

ZtStr ZtStr::from(int position) const
{
    return right(length() - static_cast<int>(clamp(position, 0, length())));
}

ZtStr ZtStr::dropRight(int n) const
{
    return left(length() - static_cast<int>(clamp(n, 0, length())));
}

ZtStr ZtStr::mid(int position, int n) const
{
    // A count of zero or less returns the whole string. A count beyond the end pads with blanks:
    // "abc" from 1 with 10 gives "bc" and eight blanks.
    if (n <= 0)
        return *this;
    ZtStr result = from(position);
    result.setLength(n);
    return result;
}

ZtStr ZtStr::substring(int position, int n) const
{
    // The count is first cut to what is left after position, so nothing is padded: "abc" from 1
    // with 10 gives "bc". Zero is handled here because mid would return the whole string.
    int left = length() - static_cast<int>(clamp(position, 0, length()));
    if (n > left)
        n = left;
    if (n == 0)
        return ZtStr("");
    return mid(position, n);
}

ZtStr ZtStr::without(int position, int count) const
{
    // The copy shares the buffer at first; remove sees the shared count and leaves the original's
    // characters alone.
    ZtStr result(*this);
    result.remove(position, count);
    return result;
}

namespace {

// Each part ends at its first zero byte, as insert(position, text, n) takes it.
ZtStr concatenate(const char* a, int64_t na, const char* b, int64_t nb)
{
    std::size_t ka = na > 0 ? strnlen(a, static_cast<std::size_t>(na)) : 0;
    std::size_t kb = nb > 0 ? strnlen(b, static_cast<std::size_t>(nb)) : 0;
    // a must be zero-terminated after its ka characters: the constructor stops there and fills the
    // remaining kb bytes with zeros, which b then overwrites. Writing through the const_cast is
    // possible because the new buffer has no other user.
    ZtStr result(a, static_cast<int>(ka + kb));
    std::memcpy(const_cast<char*>(result.chars()) + ka, b, kb);
    return result;
}

}  // namespace

ZtStr operator+(const ZtStr& a, const char* b)
{
    b = orEmpty(b);
    return concatenate(a.chars(), a.length(), b, static_cast<int64_t>(std::strlen(b)));
}

ZtStr operator+(const ZtStr& a, const ZtStr& b)
{
    return concatenate(a.chars(), a.length(), b.chars(), b.length());
}

ZtStr operator+(const char* a, const ZtStr& b)
{
    a = orEmpty(a);
    return concatenate(a, static_cast<int64_t>(std::strlen(a)), b.chars(), b.length());
}

ZtStr ZtStr::firstToken(const char* delimiters) const
{
    if (!rep_)
        return ZtStr();
    delimiters = orEmpty(delimiters);
    const char* p = chars();
    std::size_t skip = std::strspn(p, delimiters);
    // Only delimiters were left, which gives null, so a caller can tell the end from a token.
    if (!p[skip])
        return ZtStr();
    std::size_t n = std::strcspn(p + skip, delimiters);
    return ZtStr(p + skip, static_cast<int>(n));
}

ZtStr ZtStr::takeToken(const char* delimiters)
{
    ZtStr token = firstToken(delimiters);
    if (token.isNull()) {
        release();
        return token;
    }
    const char* p = chars();
    // Counts the skipped delimiters and the token. For "a,,b" and "," it is 1, so the offset moves
    // by 2 and leaves ",b"; the next call skips one comma, takes "b" and turns the string null.
    int64_t end = static_cast<int64_t>(std::strspn(p, orEmpty(delimiters))) + token.length();
    if (end >= length())
        release();
    else
        offset_ += end + 1;   // the token and the one delimiter after it
    return token;
}

ZtStr ZtStr::takeLine()
{
    if (!rep_)
        return ZtStr();
    const char* p = chars();
    const char* feed = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(length())));
    // The last line needs no line feed; it shares the buffer, and this string becomes null so that
    // a loop can end on isNull. For "a", line feed, "b", line feed, the calls give "a", "b", an
    // empty line and then null.
    if (!feed) {
        ZtStr line(*this);
        release();
        return line;
    }
    int64_t n = feed - p;
    ZtStr line(p, static_cast<int>(n));
    offset_ += n + 1;
    return line;
}

ZtDArray<ZtStr> ZtStr::split(char c) const
{
    ZtDArray<ZtStr> pieces;
    const char* p = chars();
    int len = length();
    int start = 0;
    for (int i = 0; i < len; ++i) {
        if (p[i] == c) {
            pieces.append(ZtStr(p + start, i - start));
            start = i + 1;
        }
    }
    // The piece after the last separator is added even when empty, so there is one piece more than
    // there are separators: "a,,b" gives "a", "" and "b", and an empty string gives one empty
    // piece.
    pieces.append(ZtStr(p + start, len - start));
    return pieces;
}

ZtDArray<ZtStr> ZtStr::lines() const
{
    return split('\n');
}

ZtStr ZtStr::wordWrapped(int width, int tab) const
{
    ZtStr result("");
    const char* t = chars();
    int len = length();
    if (tab <= 0)
        tab = 1;
    int i = 0;
    for (;;) {
        // i is where the output line starts, k the character being looked at, c the column reached
        // and b the last white space seen. b equal to i means that no break is possible yet.
        int k = i;
        int c = 0;
        int b = i;
        for (;;) {
            if (k >= len) {
                result.append(t + i);
                return result;
            }
            char ch = t[k];
            if (ch == ' ' || ch == '\t' || ch == '\n')
                b = k;
            if (ch == '\t')
                c = tab * (c / tab + 1);
            else
                ++c;
            // A word longer than the width is not split but runs on to the next white space. With
            // width 5, "aa bb cc" reaches column 6 at the second blank and breaks there, giving
            // "aa bb" and then "cc".
            if ((ch != '\n' && c <= width) || b == i) {
                ++k;
                continue;
            }
            break;
        }
        result.insert(result.length(), t + i, b - i);
        result.append("\n");
        i = b + 1;
        while (i < len && (t[i] == ' ' || t[i] == '\t'))
            ++i;
        if (i < len && t[i] == '\n')
            ++i;
    }
}

ZtStr& ZtStr::splitTrailingNumber(int* number, const ZtStr& name)
{
    ZtStr source(name);   // name may be this string
    const char* p = source.chars();
    int len = source.length();
    int digits = 0;
    while (digits < len && p[len - 1 - digits] >= '0' && p[len - 1 - digits] <= '9')
        ++digits;
    // A name without digits at its end counts as number 1, so the next name after "file" is
    // "file2".
    if (digits == 0) {
        *this = source;
        *number = 1;
        return *this;
    }
    long value = 0;
    for (int i = len - digits; i < len; ++i) {
        value = value * 10 + (p[i] - '0');
        // Holding the value at INT_MAX keeps a long run of digits from overflowing.
        if (value > INT_MAX)
            value = INT_MAX;
    }
    *this = source.left(len - digits);
    *number = static_cast<int>(value);
    return *this;
}

ZtStr ZtNextNumberedName(const ZtStr& name)
{
    ZtStr base;
    int number;
    base.splitTrailingNumber(&number, name);
    // Adding in long long lets INT_MAX step to 2147483648. "file9" gives "file10", and leading
    // zeros are lost: "a007" gives "a8".
    base.appendFormat("%lld", static_cast<long long>(number) + 1);
    return base;
}

// ---------------------------------------------------------------------------------------
// Search

bool ZtStr::find(const char* text, int* position) const
{
    // position may be null when only the answer matters, and it is left alone when nothing is
    // found. An empty text is found at 0.
    if (!text)
        return false;
    const char* p = chars();
    const char* hit = std::strstr(p, text);
    if (!hit)
        return false;
    if (position)
        *position = static_cast<int>(hit - p);
    return true;
}

bool ZtStr::find(char c, int* position) const
{
    return findNth(c, 1, position);
}

bool ZtStr::findNth(char c, int n, int* position) const
{
    const char* p = chars();
    int len = length();
    if (n < 1)
        return false;
    for (int i = 0; i < len; ++i) {
        // n counts from 1 and goes down only at a match, because --n is evaluated only when the
        // character is equal.
        if (p[i] == c && --n == 0) {
            if (position)
                *position = i;
            return true;
        }
    }
    return false;
}

bool ZtStr::findLast(char c, int* position) const
{
    const char* p = chars();
    for (int i = length() - 1; i >= 0; --i) {
        if (p[i] == c) {
            if (position)
                *position = i;
            return true;
        }
    }
    return false;
}

int ZtStr::lastIndexOf(char c) const
{
    // This value comes back when c does not occur, so a caller has to test for it before using the
    // result as a position.
    int position = 2147483647;
    findLast(c, &position);
    return position;
}

int ZtStr::count(char c) const
{
    const char* p = chars();
    int len = length();
    int n = 0;
    for (int i = 0; i < len; ++i)
        if (p[i] == c)
            ++n;
    return n;
}

int ZtStr::trailingSlashCount() const
{
    const char* p = chars();
    int len = length();
    int n = 0;
    // The bound on n stops the scan at the front of a string made of slashes only.
    while (n < len && p[len - 1 - n] == '/')
        ++n;
    return n;
}

bool ZtStr::firstDigit(int* position) const
{
    const char* p = chars();
    int len = length();
    for (int i = 0; i < len; ++i) {
        if (ZtIsLocaleDigit(p[i])) {
            if (position)
                *position = i;
            return true;
        }
    }
    return false;
}

int ZtStr::identifierLength() const
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(chars());
    // A string that does not start like a name has length 0, even if name characters follow later.
    if (!ZtIsLocaleNameStart(p[0]))
        return 0;
    int n = 1;
    while (ZtIsLocaleNameChar(p[n]))
        ++n;
    return n;
}

// ---------------------------------------------------------------------------------------
// Comparison

bool operator<(const ZtStr& a, const ZtStr& b) { return std::strcmp(a.chars(), b.chars()) < 0; }
bool operator>(const ZtStr& a, const ZtStr& b) { return std::strcmp(a.chars(), b.chars()) > 0; }
bool operator<=(const ZtStr& a, const ZtStr& b) { return std::strcmp(a.chars(), b.chars()) <= 0; }
bool operator>=(const ZtStr& a, const ZtStr& b) { return std::strcmp(a.chars(), b.chars()) >= 0; }
// A null C string compares as an empty one in these forms and in the ones below.
bool operator<(const ZtStr& a, const char* b) { return std::strcmp(a.chars(), orEmpty(b)) < 0; }
bool operator>(const ZtStr& a, const char* b) { return std::strcmp(a.chars(), orEmpty(b)) > 0; }
bool operator<=(const ZtStr& a, const char* b) { return std::strcmp(a.chars(), orEmpty(b)) <= 0; }
bool operator>=(const ZtStr& a, const char* b) { return std::strcmp(a.chars(), orEmpty(b)) >= 0; }
bool operator<(const char* a, const ZtStr& b) { return std::strcmp(orEmpty(a), b.chars()) < 0; }
bool operator>(const char* a, const ZtStr& b) { return std::strcmp(orEmpty(a), b.chars()) > 0; }
bool operator<=(const char* a, const ZtStr& b) { return std::strcmp(orEmpty(a), b.chars()) <= 0; }
bool operator>=(const char* a, const ZtStr& b) { return std::strcmp(orEmpty(a), b.chars()) >= 0; }

int ZtStr::compare(const char* text) const
{
    return std::strcmp(chars(), orEmpty(text));
}

int ZtStr::compare(const char* text, int n) const
{
    // Comparing no characters counts as equal.
    if (n <= 0)
        return 0;
    return std::strncmp(chars(), orEmpty(text), static_cast<std::size_t>(n));
}

int ZtStr::comparePrefix(const char* prefix) const
{
    prefix = orEmpty(prefix);
    // Zero means that this string starts with prefix; an empty or null prefix matches.
    return std::strncmp(chars(), prefix, std::strlen(prefix));
}

int ZtStr::compareNoCase(const char* text, int n) const
{
    const unsigned char* a = reinterpret_cast<const unsigned char*>(chars());
    const unsigned char* b = reinterpret_cast<const unsigned char*>(orEmpty(text));
    for (int i = 0; i < n; ++i) {
        int ca = std::toupper(a[i]);
        int cb = std::toupper(b[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        // Both strings ended here without a difference. Stopping also keeps the loop from reading
        // past the terminators when n is larger.
        if (ca == 0)
            return 0;
    }
    return 0;
}

int ZtStr::comparePrefixNoCase(const char* prefix) const
{
    prefix = orEmpty(prefix);
    return compareNoCase(prefix, static_cast<int>(std::strlen(prefix)));
}

int ZtStr::compareNoCase(const char* text) const
{
    text = orEmpty(text);
    int n = static_cast<int>(std::strlen(text));
    // Using the longer length brings the shorter string's terminator into the comparison: "ab"
    // against "abc" compares three positions and gives -1.
    return compareNoCase(text, n > length() ? n : length());
}

int ZtStr::compareNumeric(const ZtStr& other) const
{
    if (*this == other)
        return 0;
    ZtStr r(*this);
    ZtStr s(other);
    for (;;) {
        int pr, ps;
        // Numbers are compared by value only when they start at the same place after equal text;
        // otherwise plain byte order decides. "img9" comes before "img10" because the text before
        // the digits is equal and 9 is less than 10.
        if (!(r.firstDigit(&pr) && s.firstDigit(&ps) && pr == ps))
            return std::strcmp(r.chars(), s.chars());
        int before = std::strncmp(r.chars(), s.chars(), static_cast<std::size_t>(pr));
        if (before != 0)
            return before;
        r = r.from(pr);
        s = s.from(ps);
        int vr, nr, vs, ns;
        // A number outside the int range is compared as text.
        if (!r.readLeadingInt(&vr, &nr) || !s.readLeadingInt(&vs, &ns))
            return std::strcmp(r.chars(), s.chars());
        if (vr != vs)
            return vr < vs ? -1 : 1;
        r = r.from(nr);
        s = s.from(ns);
        bool rEmpty = r.length() == 0;
        bool sEmpty = s.length() == 0;
        // Equal values may be spelled differently, so "a07" and "a7" give 0 although they are not
        // the same string.
        if (rEmpty && sEmpty)
            return 0;
        if (rEmpty)
            return -1;
        if (sEmpty)
            return 1;
    }
}

bool ZtStr::endsWith(const ZtStr& other) const
{
    if (other.length() > length())
        return false;
    // The length test above keeps the start of the comparison inside this string.
    return std::strcmp(chars() + (length() - other.length()), other.chars()) == 0;
}

// ---------------------------------------------------------------------------------------
// Conversions

bool ZtStr::toDouble(double* value, bool allowNonFinite) const
{
    const char* p = chars();
    char* end;
    *value = ZtClassicStrtod(p, &end);
    // The whole string must be used up. On failure value has been written all the same, so only
    // the result tells whether it counts.
    if (end == p || *end)
        return false;
    return allowNonFinite || std::isfinite(*value);
}

bool ZtStr::toFloat(float* value, bool allowNonFinite) const
{
    double d;
    bool ok = toDouble(&d, allowNonFinite);
    // A finite double beyond the float range would become infinite.
    if (std::isfinite(d) && std::fabs(d) > 3.4028234663852886e38) {
        *value = d > 0 ? HUGE_VALF : -HUGE_VALF;
        // Out of float range succeeds only where infinite values are allowed; value holds the
        // infinity in both cases.
        return ok && allowNonFinite;
    }
    *value = static_cast<float>(d);
    return ok;
}

bool ZtStr::toLong(long* value) const
{
    const char* p = chars();
    char* end;
    // strtol sets errno on overflow but does not reset it, so an old ERANGE would fail a good
    // number. value is written only on success.
    errno = 0;
    long v = std::strtol(p, &end, 10);
    if (end == p || *end || errno == ERANGE)
        return false;
    *value = v;
    return true;
}

bool ZtStr::toInt(int* value) const
{
    long v;
    // The long is checked against the int range before it is narrowed, and value is untouched on
    // failure.
    if (!toLong(&v) || v < INT_MIN || v > INT_MAX)
        return false;
    *value = static_cast<int>(v);
    return true;
}

bool ZtStr::toHex(int* value) const
{
    const char* p = chars();
    char* end;
    errno = 0;
    long v = std::strtol(p, &end, 16);
    // Values up to 32 bits are bit patterns ("ffffffff" is -1).
    if (end == p || *end || errno == ERANGE || v < INT_MIN || v > static_cast<long>(UINT_MAX))
        return false;
    *value = static_cast<int>(static_cast<unsigned int>(v));
    return true;
}

bool ZtStr::toBool(bool* value) const
{
    if (!rep_)
        return false;
    static const char* const yes[] = {"TRUE", "ON", "YES"};
    static const char* const no[] = {"FALSE", "OFF", "NO"};
    if (*this == "1") {
        *value = true;
        return true;
    }
    if (*this == "0") {
        *value = false;
        return true;
    }
    // The words are upper case: only those with this string's first letter can match.
    int first = std::toupper(static_cast<unsigned char>(chars()[0]));
    for (const char* word : yes)
        if (word[0] == first && compareNoCase(word) == 0) {
            *value = true;
            return true;
        }
    for (const char* word : no)
        if (word[0] == first && compareNoCase(word) == 0) {
            *value = false;
            return true;
        }
    return false;
}

bool ZtStr::readLeadingInt(int* value, int* consumed) const
{
    const char* p = chars();
    char* end;
    errno = 0;
    long v = std::strtol(p, &end, 10);
    // The result tells only whether the number fitted. A text without digits gives true with value
    // 0 and consumed 0, so callers have to look at consumed as well. "12ab" gives 12 and 2.
    bool inRange = errno != ERANGE && v >= INT_MIN && v <= INT_MAX;
    *value = static_cast<int>(clamp(v, INT_MIN, INT_MAX));
    *consumed = static_cast<int>(end - p);
    return inRange;
}

// ---------------------------------------------------------------------------------------
// Streams

std::ostream& ZtStr::printOn(std::ostream& out) const
{
    // A null string marks the stream bad instead of printing as empty.
    if (!rep_)
        out.setstate(std::ios::badbit);
    else
        out.write(chars(), length());
    return out;
}

std::ostream& operator<<(std::ostream& out, const ZtStr& s)
{
    return s.printOn(out);
}

std::istream& ZtStr::read(std::istream& in, int n, char delimiter)
{
    if (n < 1)
        n = 1;
    char* buffer = new char[n];
    buffer[0] = '\0';
    // get stores at most n - 1 characters and leaves the delimiter in the stream.
    in.get(buffer, n, delimiter);
    *this = buffer;
    delete[] buffer;
    return in;
}

std::istream& ZtStr::readWord(std::istream& in)
{
    in >> std::ws;
    if (in.fail() || in.bad())
        return in;
    *this = "";
    char block[kReadBlock];
    int used = 0;
    bool any = false;
    for (;;) {
        int c = in.get();
        if (c == std::char_traits<char>::eof()) {
            // The input ended right after a word, so the failure that get set is cleared and the
            // word counts as read. Without a word the stream stays failed, which ends a reading
            // loop.
            if (any)
                in.clear();
            break;
        }
        if (ZtIsLocaleSpace(static_cast<char>(c))) {
            // The white space after the word goes back, so a following read still sees a line
            // break.
            in.unget();
            break;
        }
        any = true;
        block[used++] = static_cast<char>(c);
        // A full block is moved to the string, so a word may be longer than the block.
        if (used == kReadBlock - 1) {
            block[used] = '\0';
            append(block);
            used = 0;
        }
    }
    block[used] = '\0';
    if (used > 0)
        append(block);
    return in;
}

std::istream& operator>>(std::istream& in, ZtStr& s)
{
    return s.readWord(in);
}

std::istream& ZtStr::readLine(std::istream& in)
{
    bool first = true;
    for (;;) {
        char block[kReadBlock];
        block[0] = '\0';
        in.get(block, kReadBlock, in.widen('\n'));
        std::streamsize got = in.gcount();
        if (in.eof() && got == 0) {
            // Null marks the end of input, while an empty line gives an empty string.
            release();   // end of input
            return in;
        }
        // get sets the fail bit when it stores nothing, as happens on an empty line. It is cleared
        // so that the peek below works.
        if (in.fail()) {   // an empty line
            in.clear();
            block[0] = '\0';
            got = 0;
        }
        if (got > 0 && block[got - 1] == '\r')
            block[got - 1] = '\0';
        if (first)
            *this = block;
        else
            append(block);
        first = false;

        int next = in.peek();
        if (next == '\n' || next == '\r') {
            in.get();
            // A CR LF pair split by the block boundary is one line break, as it is
            // inside a block.
            if (next == '\r' && in.peek() == '\n')
                in.get();
            else if (next == '\r' && in.eof())
                in.clear();
            return in;
        }
        if (next == std::char_traits<char>::eof()) {
            // The last line may end without a line break. Clearing the end state reports this line
            // as read; the next call then finds nothing and returns null.
            in.clear();
            return in;
        }
    }
}
