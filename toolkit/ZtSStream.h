// Memory streams over a growable buffer, and the number writers of the text files.
#ifndef ZTSSTREAM_H
#define ZTSSTREAM_H

#include <cstddef>
#include <istream>
#include <ostream>
#include <streambuf>

// Stream buffer over a malloc'ed block that grows by 1024 bytes, or over a caller's
// text for reading. The written text is the bytes from the block's start to the put
// position; it is not terminated until ZtOSStream::text takes it.
class ZtSStreamBuf : public std::basic_streambuf<char>
{
public:
    ZtSStreamBuf();                      // output: first block of 1024 bytes
    explicit ZtSStreamBuf(const char* text);  // input: reads text in place, no copy
    ~ZtSStreamBuf() override;

    ZtSStreamBuf(const ZtSStreamBuf&) = delete;
    ZtSStreamBuf& operator=(const ZtSStreamBuf&) = delete;

    // Grow the block by 1024 bytes; unless ch is end of file it is stored at the put
    // position, which then steps past it. A failed realloc aborts with a message when
    // abortOnFailure is set, else answers false.
    bool grow(int ch);
    // Replace the written text by a copy of text (no terminator); nothing without a block.
    void setText(const char* text);
    // "Buffer is '<text>'" and a line feed on standard error.
    void dump() const;

    char* block() const { return buf_; }     // null for a read buffer
    int size() const { return size_; }       // bytes in the block
    // Number of bytes written so far.
    long written() const { return buf_ ? static_cast<long>(pptr() - buf_) : 0; }
    // Zero byte at the put position (growing first when the block is full); the text
    // from the block's start.
    char* terminatedText();

    void setAbortOnFailure(bool abortOnFailure) { abortOnFailure_ = abortOnFailure; }

protected:
    int sync() override;
    int_type underflow() override;
    int_type overflow(int_type ch) override;

private:
    char* buf_;
    int size_;
    bool abortOnFailure_;
};

// Common base of the memory streams: owns the buffer the stream uses.
class ZtSStreamBase : public virtual std::basic_ios<char>
{
public:
    ZtSStreamBuf* buffer() { return &buf_; }
    const ZtSStreamBuf* buffer() const { return &buf_; }

protected:
    ZtSStreamBase() = default;
    explicit ZtSStreamBase(const char* text) : buf_(text) {}
    ~ZtSStreamBase() override = default;

    ZtSStreamBuf buf_;
};

// Output string stream.
class ZtOSStream : public ZtSStreamBase, public std::ostream
{
public:
    ZtOSStream();
    ~ZtOSStream() override;

    // The text written so far, zero-terminated; valid until the next write or the
    // stream's destruction. Turn it into a ZtStr to keep it.
    const char* text();
};

// Input string stream over the caller's zero-terminated text, read in place; the text
// must outlive the stream.
class ZtISStream : public ZtSStreamBase, public std::istream
{
public:
    explicit ZtISStream(const char* text);
    ~ZtISStream() override;
};

// Fixed notation with the given number of decimals. These writers leave the stream's
// precision and format flags as they found them.
void ZtWriteFixed(std::ostream& out, int decimals, float value);
void ZtWriteFixed(std::ostream& out, int decimals, double value);
// General notation, precision 9: reads back as the same float.
void ZtWriteFloat(std::ostream& out, float value);
// "%.16g".
void ZtWriteDouble(std::ostream& out, double value);

// Fast paths for writers that build whole lines themselves.
//
// Hands text to the stream's buffer with one call when the stream is good and a write has
// nothing else to do (no tied stream, no unit buffering); otherwise writes it through the
// stream. Either way the bytes and the stream's state come out as out.write would leave them.
void ZtPutText(std::ostream& out, const char* text, size_t length);
// True when the stream formats numbers as it does when created: flags skipws and dec only,
// no field width, the "C" locale. Precision is not looked at.
bool ZtHasDefaultFormat(const std::ostream& out);
// The same for a stream that may keep the answer about its locale in one of its words
// (so repeated calls compare the locale once): the stream forgets it whenever it is given
// another locale (imbue); a copied format (copyfmt) brings the other stream's words along.
bool ZtHasDefaultFormat(std::ostream& out);
// What out << value writes for such a stream (precision 6, "%g"), into text (at least 32
// bytes); its length, or -1 when the process's C locale does not use '.' as decimal point.
int ZtDefaultDoubleText(double value, char* text);
// The decimal text of value, into text (at least 24 bytes); its length.
int ZtDecimalText(long value, char* text);
// What "%.*f" writes for value with the given decimals (0 to 40), which is what a stream
// of that format writes in fixed notation with that precision, into text (room for
// ZtFixedTextRoom + decimals bytes; no terminator); its length.
enum { ZtFixedTextRoom = 320 };
int ZtFixedText(double value, int decimals, char* text);
// What "%.*g" writes for value with the given precision (1 to 17), into text (room for
// ZtGeneralTextRoom bytes; no terminator); its length. Not finite: printf's words.
enum { ZtGeneralTextRoom = 32 };
int ZtGeneralText(double value, int precision, char* text);

// Text gathered in a block of its own and handed to the stream with one ZtPutText a block,
// for writers that build their lines themselves (a stream with a field width would pad only
// the first piece of such a line: use it where the width is 0). flush() hands over what was
// gathered, and so does the destructor; nothing else may write to the stream in between.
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
    void addDecimal(long value) { commit(static_cast<size_t>(ZtDecimalText(value, room(24)))); }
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
