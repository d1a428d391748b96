/*
 * Implements string streams on a stream buffer that either owns a growing malloc'ed block or reads
 * a caller's text in place. Writes fill the block until overflow asks grow for more room, and
 * text() adds the terminator on demand. A null buf_ marks a buffer without a block of its own. The
 * written text starts at buf_, not at pbase(), because grow moves the start of the put area.
 */
#include "ZtSStream.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <locale>

#include "ZtFatal.h"

namespace {

const int kBlockSize = 1024;

void abortWith(const char* message)
{
    std::cerr << message;
    std::cerr.flush();
    std::abort();
}

}  // namespace

ZtSStreamBuf::ZtSStreamBuf() : buf_(nullptr), size_(0), abortOnFailure_(true)
{
    buf_ = static_cast<char*>(std::malloc(kBlockSize));
    if (buf_) {
        size_ = kBlockSize;
        setp(buf_, buf_ + size_);
    }
}

ZtSStreamBuf::ZtSStreamBuf(const char* text) : buf_(nullptr), size_(0), abortOnFailure_(true)
{
    // setg takes a non-const pointer. buf_ stays null, so the destructor does not free the
    // caller's text.
    char* start = const_cast<char*>(text);
    setg(start, start, start + std::strlen(text));
}

ZtSStreamBuf::~ZtSStreamBuf()
{
    std::free(buf_);
}

int ZtSStreamBuf::sync()
{
    return 0;
}

ZtSStreamBuf::int_type ZtSStreamBuf::underflow()
{
    // A read buffer holds its whole text from the start.
    return traits_type::eof();
}

ZtSStreamBuf::int_type ZtSStreamBuf::overflow(int_type ch)
{
    if (!buf_) {
        if (abortOnFailure_)
            abortWith("\nUnable to allocate stream buffer, aborting.\n");
        return traits_type::eof();
    }
    if (pptr() != buf_ + size_)
        return 0;
    if (!grow(ch))
        return traits_type::eof();
    // not_eof turns an end-of-file argument into another value, so that growing without a
    // character still reports success.
    return traits_type::not_eof(ch);
}

bool ZtSStreamBuf::grow(int ch)
{
    // The offset is taken before realloc, which may move the block and leave pptr() dangling. With
    // 1024 bytes used and one character to store, the block becomes 2048 bytes and the put
    // position 1025.
    long used = buf_ ? static_cast<long>(pptr() - buf_) : 0;
    size_ += kBlockSize;
    char* bigger = static_cast<char*>(std::realloc(buf_, size_));
    if (!bigger) {
        if (abortOnFailure_)
            ZtOutOfMemory(static_cast<size_t>(size_), "Unable to increase stream buffer size.");
        return false;
    }
    buf_ = bigger;
    char* point = buf_ + used;
    if (ch != traits_type::eof())
        *point++ = traits_type::to_char_type(ch);
    setp(point, buf_ + size_);
    return true;
}

void ZtSStreamBuf::setText(const char* text)
{
    if (!buf_)
        return;
    size_t length = std::strlen(text);
    // The block grows to exactly the text's length and never shrinks here: 3000 bytes fill a
    // 3000-byte block, and the next write grows it. The text must not lie inside the block.
    if (length > static_cast<size_t>(size_)) {
        char* resized = static_cast<char*>(std::realloc(buf_, length));
        if (!resized) {
            if (abortOnFailure_)
                ZtOutOfMemory(length, "Unable to increase stream buffer size.");
            return;
        }
        buf_ = resized;
        size_ = static_cast<int>(length);
    }
    std::memcpy(buf_, text, length);
    setp(buf_, buf_ + size_);
    pbump(static_cast<int>(length));
}

void ZtSStreamBuf::dump() const
{
    std::cerr << "Buffer is '";
    if (buf_)
        std::cerr.write(buf_, pptr() - buf_);
    std::cerr << "'\n";
}

char* ZtSStreamBuf::terminatedText()
{
    // Growing with end of file stores nothing. The zero byte does not advance the put position, so
    // the next write replaces it and written() does not count it.
    if (pptr() == buf_ + size_ && !grow(traits_type::eof()))
        return nullptr;
    *pptr() = '\0';
    return buf_;
}

// The memory streams write and read numbers as the "C" locale has them, whatever the global
// locale; a caller may imbue another.
ZtOSStream::ZtOSStream() : ZtSStreamBase(), std::ostream(&buf_)
{
    // ZtSStreamBase is the first listed base, so buf_ exists before std::ostream receives its
    // address.
    if (getloc() != std::locale::classic())
        imbue(std::locale::classic());
}

ZtOSStream::~ZtOSStream() = default;

const char* ZtOSStream::text()
{
    return buf_.terminatedText();
}

ZtISStream::ZtISStream(const char* text) : ZtSStreamBase(text), std::istream(&buf_)
{
    if (getloc() != std::locale::classic())
        imbue(std::locale::classic());
}

ZtISStream::~ZtISStream() = default;
