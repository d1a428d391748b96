// Memory streams over a growable buffer: the output and input string streams.
#ifndef ZTSSTREAM_H
#define ZTSSTREAM_H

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

#endif
