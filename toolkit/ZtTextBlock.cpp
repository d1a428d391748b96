#include "ZtTextBlock.h"

#include <cstring>
#include <ostream>
#include <streambuf>

namespace {

// The put area of any stream buffer. Storing into it and stepping the put position is
// what sputc does while there is room, which sputn's text comes to.
struct PutArea : std::streambuf
{
    static bool store(std::streambuf* buffer, const char* text, std::streamsize n)
    {
        char* (std::streambuf::*next)() const = &PutArea::pptr;
        char* (std::streambuf::*end)() const = &PutArea::epptr;
        void (std::streambuf::*step)(int) = &PutArea::pbump;
        char* at = (buffer->*next)();
        if (!at || (buffer->*end)() - at < n || n > 0x7fffffff)
            return false;
        std::memcpy(at, text, static_cast<size_t>(n));
        (buffer->*step)(static_cast<int>(n));
        return true;
    }
};

}  // namespace

void ZtPutText(std::ostream& out, const char* text, size_t length)
{
    const std::streamsize n = static_cast<std::streamsize>(length);
    // What the write's sentry would do besides testing the state: flush a tied stream
    // before, and a unit-buffered one after. Without either, the buffer takes the text.
    if (out.rdstate() == std::ios_base::goodbit && !out.tie() &&
        !(out.flags() & std::ios_base::unitbuf)) {
        std::streambuf* buffer = out.rdbuf();
        if (!PutArea::store(buffer, text, n) && buffer->sputn(text, n) != n)
            out.setstate(std::ios_base::badbit);
        return;
    }
    out.write(text, n);
}

void ZtTextBlock::add(const char* text, size_t n)
{
    while (n > 0) {
        if (used_ == static_cast<size_t>(Size))
            flush();
        const size_t free = static_cast<size_t>(Size) - used_;
        const size_t piece = n < free ? n : free;
        std::memcpy(text_ + used_, text, piece);
        used_ += piece;
        text += piece;
        n -= piece;
    }
}

void ZtTextBlock::add(const char* text)
{
    add(text, std::strlen(text));
}

void ZtTextBlock::flush()
{
    if (used_ > 0)
        ZtPutText(out_, text_, used_);
    used_ = 0;
}
