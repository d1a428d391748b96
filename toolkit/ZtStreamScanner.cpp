#include "ZtStreamScanner.h"

#include <cstring>

#include "ZtCharClass.h"

namespace {

inline bool isStop(int c, const char* stops)
{
    return c != 0 && std::strchr(stops, c) != nullptr;
}

}  // namespace

bool ZtStreamScanner::word(ZtScanToken& word)
{
    if (skipSpace() == Found && wordInView(word)) {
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
    in_.unget();
    return Other;
}

ZtStreamScanner::NumberRead ZtStreamScanner::number(double* value)
{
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
    int c = in_.peek();
    while (c != EOF && ZtIsSpaceByte(c)) {
        in_.get();
        c = in_.peek();
    }
    if (c == EOF)
        return NoInput;
    return in_ >> *value ? Read : Bad;
}
