// Text handed to a stream's buffer in one piece, for writers that build whole lines
// themselves: ZtPutText, and ZtTextBlock, which gathers lines for it.
#ifndef ZTTEXTBLOCK_H
#define ZTTEXTBLOCK_H

#include <cstddef>
#include <iosfwd>

#include "ZtNumberText.h"

// Hands text to the stream's buffer with one call when the stream is good and a write has
// nothing else to do (no tied stream, no unit buffering); otherwise writes it through the
// stream. Either way the bytes and the stream's state come out as out.write would leave them.
void ZtPutText(std::ostream& out, const char* text, size_t length);

// Text gathered in a block of its own and handed to the stream with one ZtPutText a block
// (a stream with a field width would pad only the first piece of such a line: use it where
// the width is 0). flush() hands over what was gathered, and so does the destructor;
// nothing else may write to the stream in between.
class ZtTextBlock
{
public:
    enum { Size = 32768 };

    explicit ZtTextBlock(std::ostream& out) : out_(out), used_(0) {}
    ~ZtTextBlock() { flush(); }
    ZtTextBlock(const ZtTextBlock&) = delete;
    ZtTextBlock& operator=(const ZtTextBlock&) = delete;

    // Room for n bytes (n at most Size); commit(k) keeps the first k written there.
    char* room(size_t n)
    {
        if (n > Size - used_)
            flush();
        return text_ + used_;
    }
    void commit(size_t n) { used_ += n; }

    void add(char c) { *room(1) = c; ++used_; }
    void add(const char* text, size_t n);   // any length
    void add(const char* text);             // up to its zero byte
    // ZtIntegerText of value.
    void addInteger(long value) { commit(static_cast<size_t>(ZtIntegerText(value, room(ZtIntegerTextRoom)))); }
    // ZtFixedText of value.
    void addFixed(double value, int decimals)
    {
        char* at = room(ZtFixedTextRoom + static_cast<size_t>(decimals));
        commit(static_cast<size_t>(ZtFixedText(value, decimals, at)));
    }
    void flush();

private:
    std::ostream& out_;
    size_t used_;
    char text_[Size];
};

#endif
