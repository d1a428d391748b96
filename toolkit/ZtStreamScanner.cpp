/*
 * Reads words, lines and numbers straight from the bytes a stream view holds, and falls back to
 * the stream where a token may run past them. The fast path moves the view's position only over
 * bytes it has really taken, so the stream can carry on from the same place. Each fallback goes
 * through byStream, which syncs the view before the stream is read and reloads it afterwards.
 * Words and lines read that way are gathered in one shared text, so the next such read overwrites
 * the token before it.
 */
#include "ZtStreamScanner.h"

#include <cstring>

#include "ZtCharClass.h"

namespace {

inline bool isSpace(char c, ZtStreamScanner::SpaceClass space)
{
    return space == ZtStreamScanner::CSpace ? ZtIsSpaceByte(static_cast<unsigned char>(c)) : ZtIsLocaleSpace(c);
}

inline bool isStop(int c, const char* stops)
{
    // strchr also finds the terminator of stops, so without the test a zero byte would end the
    // token.
    return c != 0 && std::strchr(stops, c) != nullptr;
}

}  // namespace

ZtStreamScanner::Skipped ZtStreamScanner::skipSpace()
{
    if (!view_.scannable())
        return Unknown;
    for (;;) {
        while (view_.next != view_.end) {
            if (!ZtIsSpaceByte(static_cast<unsigned char>(*view_.next)))
                return Found;
            ++view_.next;
        }
        // A stream that is still good has not ended: the view just has no more to show, and the
        // caller must ask the stream.
        if (!view_.fill())
            return in_.good() ? Unknown : End;
    }
}

bool ZtStreamScanner::wordInView(ZtScanToken& word, size_t most, SpaceClass space)
{
    if (!view_.scannable() || (view_.next == view_.end && !view_.fill()))
        return false;
    const char* const first = view_.next;
    const size_t left = static_cast<size_t>(view_.end - first);
    const size_t limit = most < left ? most : left;
    size_t n = 0;
    while (n < limit && !isSpace(first[n], space))
        ++n;
    // The word touches the view's end and may go on in the next buffer. With "abcd" in view, a
    // limit of 10 fails here, while a limit of 4 succeeds with stop EOF, which then means only
    // that no further byte is in view.
    if (n == left && n < most)
        return false;
    word.first = first;
    word.last = first + n;
    word.stop = n < left ? static_cast<unsigned char>(first[n]) : EOF;
    return true;
}

bool ZtStreamScanner::lineInView(const char* first, ZtScanToken& line, bool dropReturn)
{
    if (!view_.scannable() || first == view_.end)   // an empty view may hold no buffer at all
        return false;
    const void* found = std::memchr(first, '\n', static_cast<size_t>(view_.end - first));
    if (!found)
        return false;
    const char* last = static_cast<const char*>(found);
    // The test against first keeps last[-1] within the line when the line feed is its first byte.
    if (dropReturn && last > first && last[-1] == '\r')
        --last;
    line.first = first;
    line.last = last;
    line.stop = '\n';
    return true;
}

bool ZtStreamScanner::word(ZtScanToken& word)
{
    if (skipSpace() == Found && wordInView(word)) {
        // With no length limit, wordInView succeeds only when white space follows the word in
        // view, so stepping over that byte stays within the view.
        view_.next = word.last + 1;
        return true;
    }
    return byStream([&] { return streamWord(word); });
}

bool ZtStreamScanner::streamWord(ZtScanToken& word)
{
    text_.clear();
    int c = in_.get();
    while (c != EOF && ZtIsSpaceByte(c))
        c = in_.get();
    while (c != EOF && !ZtIsSpaceByte(c)) {
        text_ += static_cast<char>(c);
        c = in_.get();
    }
    // The pointers are set once the text is complete, since appending may move its storage. A word
    // ended by the end of input counts as read although get() has then set failbit, so go by the
    // return value.
    word.first = text_.data();
    word.last = text_.data() + text_.size();
    word.stop = c;
    return !text_.empty();
}

bool ZtStreamScanner::line(const char* stops, ZtScanToken& line)
{
    if (view_.scannable()) {
        const char* p = view_.next;
        while (p != view_.end && !isStop(static_cast<unsigned char>(*p), stops))
            ++p;
        // Without a stop in view the position has not moved, and the stream reads the line again
        // from its first byte.
        if (p != view_.end) {
            line.first = view_.next;
            line.last = p;
            line.stop = static_cast<unsigned char>(*p);
            view_.next = p + 1;
            return true;
        }
    }
    return byStream([&] { return streamLine(stops, line); });
}

bool ZtStreamScanner::streamLine(const char* stops, ZtScanToken& line)
{
    text_.clear();
    for (;;) {
        const int c = in_.get();
        if (c == EOF)
            return false;
        if (isStop(c, stops)) {
            line.first = text_.data();
            line.last = text_.data() + text_.size();
            line.stop = c;
            return true;
        }
        text_ += static_cast<char>(c);
    }
}

ZtStreamScanner::LineEnd ZtStreamScanner::lineEnd()
{
    if (view_.scannable()) {
        const char* p = view_.next;
        while (p != view_.end && *p != '\n' && ZtIsSpaceByte(static_cast<unsigned char>(*p)))
            ++p;
        // White space passed here stays taken even if the view ran out; the stream goes on behind
        // it.
        view_.next = p;
        if (p != view_.end) {
            if (*p != '\n')
                return Other;
            view_.next = p + 1;
            return Taken;
        }
    }
    return byStream([&] { return streamLineEnd(); });
}

ZtStreamScanner::LineEnd ZtStreamScanner::streamLineEnd()
{
    int c = in_.get();
    while (c != EOF && c != '\n' && ZtIsSpaceByte(c))
        c = in_.get();
    if (c == '\n')
        return Taken;
    if (c == EOF)
        return AtEnd;
    // Puts the byte back, so that Other leaves it next, as the view path does.
    in_.unget();
    return Other;
}

ZtStreamScanner::NumberRead ZtStreamScanner::number(double* value)
{
    // These two overloads instantiate the private templates, whose bodies are in this source file;
    // another number type needs its own overload here and a ZtScanNumber to match.
    return readNumber(value);
}

ZtStreamScanner::NumberRead ZtStreamScanner::number(int* value)
{
    return readNumber(value);
}

template <class T>
ZtStreamScanner::NumberRead ZtStreamScanner::readNumber(T* value)
{
    // A number that ends within the buffer; one that reaches the buffer's end is read again
    // by the stream, which knows what follows.
    const Skipped skipped = skipSpace();
    if (skipped == End)
        return NoInput;
    if (skipped == Found) {
        const ZtExtraction taken = ZtScanNumber(view_.next, view_.end, value);
        if (!taken.atEnd) {
            // The view moves before setstate, which may throw if the stream's exception mask asks
            // for it. A bad number is taken too: reading a double from "1e+x" gives Bad with "x"
            // next.
            view_.next = taken.next;
            if (!taken.ok) {
                in_.setstate(std::ios_base::failbit);   // as the extraction leaves it
                return Bad;
            }
            return Read;
        }
    }
    return byStream([&] { return streamNumber(value); });
}

template <class T>
ZtStreamScanner::NumberRead ZtStreamScanner::streamNumber(T* value)
{
    // White space is skipped by hand because operator>> alone would fail alike for an input that
    // ended and for a bad number. peek() leaves the number's first byte for the extraction.
    int c = in_.peek();
    while (c != EOF && ZtIsSpaceByte(c)) {
        in_.get();
        c = in_.peek();
    }
    if (c == EOF)
        return NoInput;
    return in_ >> *value ? Read : Bad;
}
