// A stream buffer that shows a text in pieces: first bytes, then size bytes at a time (or
// what nextPiece answers), so that a reader meets the end of what the buffer holds inside its
// tokens. The bytes shown stay available for putting back.
#ifndef PIECESTREAMBUFFER_H
#define PIECESTREAMBUFFER_H

#include <algorithm>
#include <cstddef>
#include <streambuf>
#include <string>

class PieceStreamBuffer : public std::streambuf
{
public:
    PieceStreamBuffer(const std::string& text, size_t size) : PieceStreamBuffer(text, size, size) {}
    PieceStreamBuffer(const std::string& text, size_t first, size_t size)
        : text_(text), next_(first), size_(size), shown_(0)
    {
        setg(&text_[0], &text_[0], &text_[0]);
    }

    // The bytes taken so far.
    size_t taken() const { return static_cast<size_t>(gptr() - eback()); }

protected:
    int_type underflow() override
    {
        if (gptr() < egptr())
            return traits_type::to_int_type(*gptr());
        if (shown_ >= text_.size())
            return traits_type::eof();
        const size_t n = std::min(next_, text_.size() - shown_);
        setg(&text_[0], &text_[shown_], &text_[shown_] + n);
        shown_ += n;
        next_ = nextPiece();
        return traits_type::to_int_type(*gptr());
    }

    // The size of the piece after the one shown.
    virtual size_t nextPiece() { return size_; }

private:
    std::string text_;
    size_t next_;
    const size_t size_;
    size_t shown_;
};

#endif
