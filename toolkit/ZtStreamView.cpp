/*
 * Lets a reader walk a stream buffer's bytes by pointer. reload copies the buffer's read pointers,
 * sync moves the buffer's own position up to next, and fill does both around a peek that fetches
 * more. Until sync runs, the stream still counts the bytes taken as unread.
 */
#include "ZtStreamView.h"

#include <climits>
#include <locale>
#include <streambuf>

namespace {

// The get area of any stream buffer: what sgetc and sbumpc read while it holds bytes.
struct GetArea : std::streambuf
{
    static const char* next(std::streambuf* buffer)
    {
        // gptr is protected; naming it through the derived class gives a base-class member pointer
        // that works on any buffer.
        char* (std::streambuf::*at)() const = &GetArea::gptr;
        return (buffer->*at)();
    }
    static const char* end(std::streambuf* buffer)
    {
        char* (std::streambuf::*at)() const = &GetArea::egptr;
        return (buffer->*at)();
    }
    static void step(std::streambuf* buffer, long n)
    {
        void (std::streambuf::*bump)(int) = &GetArea::gbump;
        // gbump takes an int, so a longer distance goes in several steps.
        while (n > INT_MAX) {
            (buffer->*bump)(INT_MAX);
            n -= INT_MAX;
        }
        if (n > 0)
            (buffer->*bump)(static_cast<int>(n));
    }
};

bool scannableStream(const std::istream& in)
{
    const std::ios_base::fmtflags defaults = std::ios_base::skipws | std::ios_base::dec;
    return in.good() && in.rdbuf() && !in.tie() && in.exceptions() == std::ios_base::goodbit &&
           in.flags() == defaults && in.width() == 0 && in.getloc() == std::locale::classic();
}

}  // namespace

ZtStreamView::ZtStreamView(std::istream& in)
    : next(nullptr), end(nullptr), in_(in), buffer_(in.rdbuf()), scannable_(scannableStream(in))
{
    reload();
}

void ZtStreamView::sync()
{
    if (buffer_ && next)
        GetArea::step(buffer_, next - GetArea::next(buffer_));
}

void ZtStreamView::reload()
{
    next = buffer_ ? GetArea::next(buffer_) : nullptr;
    end = buffer_ ? GetArea::end(buffer_) : nullptr;
}

bool ZtStreamView::fill()
{
    sync();
    const bool more = !std::istream::traits_type::eq_int_type(in_.peek(), std::istream::traits_type::eof());
    reload();
    return more && next != end;
}
