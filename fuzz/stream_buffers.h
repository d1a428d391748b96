// Stream buffers that hand a text to a reader in odd ways, for the fuzz targets that compare
// a reader's in-place scanning with its reading through the stream: in pieces of a few
// bytes (so that tokens run past the end of what the buffer holds), or one byte at a time
// with nothing held at all.
#ifndef STREAM_BUFFERS_H
#define STREAM_BUFFERS_H

#include <stddef.h>
#include <stdint.h>

#include <istream>
#include <locale>
#include <sstream>
#include <streambuf>
#include <string>

#include "PieceStreamBuffer.h"
#include "ZtStatus.h"
#include "fuzz_support.h"

// Pieces of 1 to 16 bytes, their sizes drawn from seed.
class PieceBuffer : public PieceStreamBuffer
{
public:
    PieceBuffer(const std::string& text, uint32_t seed)
        : PieceStreamBuffer(text, sizeAfter(step(seed | 1u)), 0), state_(step(seed | 1u))
    {
    }

protected:
    size_t nextPiece() override
    {
        state_ = step(state_);
        return sizeAfter(state_);
    }

private:
    static uint32_t step(uint32_t state) { return state * 1103515245u + 12345u; }
    static size_t sizeAfter(uint32_t state) { return 1 + (state >> 16) % 16; }

    uint32_t state_;
};

// No get area: every byte through underflow and uflow, one put back through pbackfail.
class ByteBuffer : public std::streambuf
{
public:
    explicit ByteBuffer(const std::string& text) : text_(text), next_(0) {}

    size_t position() const { return next_; }

protected:
    int_type underflow() override
    {
        return next_ < text_.size() ? traits_type::to_int_type(text_[next_]) : traits_type::eof();
    }
    int_type uflow() override
    {
        return next_ < text_.size() ? traits_type::to_int_type(text_[next_++]) : traits_type::eof();
    }
    int_type pbackfail(int_type c) override
    {
        if (next_ == 0)
            return traits_type::eof();
        --next_;
        return traits_type::eq_int_type(c, traits_type::eof()) ? traits_type::not_eof(c) : c;
    }

private:
    std::string text_;
    size_t next_;
};

// A locale that reads and writes numbers as the "C" one does but is not it, so that the
// readers and writers take their stream paths.
inline std::locale streamOnlyLocale()
{
    return std::locale(std::locale::classic(), new std::numpunct<char>);
}

// The bytes an input string stream took, whatever its state.
inline size_t takenFrom(std::istringstream& in)
{
    return static_cast<size_t>(in.rdbuf()->pubseekoff(0, std::ios_base::cur, std::ios_base::in));
}

// The stream's state bits as text.
inline std::string stateOf(const std::istream& in)
{
    return std::string(in.eof() ? "eof " : "") + (in.fail() ? "fail " : "") + (in.bad() ? "bad" : "");
}

// The chain's messages, oldest first, each "E: " or "W: " and its text on a line.
inline std::string messagesOf(const ZtStatusChain& chain)
{
    std::string text;
    for (const ZtStatus* s = chain.latest(); s; s = s->older())
        text = std::string(s->isError() ? "E: " : "W: ") + s->message().chars() + "\n" + text;
    return text;
}

// A seed for PieceBuffer from the input's bytes.
inline uint32_t seedOf(const uint8_t* data, size_t size)
{
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < size; ++i)
        h = (h ^ data[i]) * 16777619u;
    return h;
}

// What one reading of a text gave: its messages, the values read, the stream's state and
// the bytes it took. The fuzz targets' outcomes derive from it and add the document read.
struct StreamReading
{
    std::string messages;
    std::string values;
    std::string state;
    size_t taken = 0;
};

inline void expectSameReading(const StreamReading& expected, const StreamReading& got, const char* what)
{
    fuzzCheckEqual(expected.messages, got.messages, what);
    fuzzCheckEqual(expected.values, got.values, what);
    fuzzCheckEqual(expected.state, got.state, what);
    fuzzCheckEqual(std::to_string(expected.taken), std::to_string(got.taken), what);
}

// Reads text with read(outcome, stream), which fills the messages and values, four ways:
// into reference through a string stream of another locale (the stream path alone), then
// through a string stream, a buffer shown in pieces (sizes drawn from seed) and one that
// holds nothing, each of which must give what the reference gave.
template <class Outcome, class Read>
void compareStreamReadings(const std::string& text, uint32_t seed, Outcome& reference, Read read)
{
    std::istringstream plain(text);
    plain.imbue(streamOnlyLocale());
    read(reference, plain);
    reference.state = stateOf(plain);
    reference.taken = takenFrom(plain);
    {
        Outcome scanned;
        std::istringstream whole(text);
        read(scanned, whole);
        scanned.state = stateOf(whole);
        scanned.taken = takenFrom(whole);
        expectSameReading(reference, scanned, "a string stream read otherwise");
    }
    {
        Outcome pieces;
        PieceBuffer pieceBuffer(text, seed);
        std::istream pieceStream(&pieceBuffer);
        read(pieces, pieceStream);
        pieces.state = stateOf(pieceStream);
        pieces.taken = pieceBuffer.taken();
        expectSameReading(reference, pieces, "a stream shown in pieces read otherwise");
    }
    {
        Outcome bytes;
        ByteBuffer byteBuffer(text);
        std::istream byteStream(&byteBuffer);
        read(bytes, byteStream);
        bytes.state = stateOf(byteStream);
        bytes.taken = byteBuffer.position();
        expectSameReading(reference, bytes, "a stream without a buffer read otherwise");
    }
}

// What write(stream) writes to a string stream, one of another locale when streamOnly (so
// that the writer takes its stream path).
template <class Write>
std::string writtenTo(bool streamOnly, Write write)
{
    std::ostringstream out;
    if (streamOnly)
        out.imbue(streamOnlyLocale());
    std::string messages = write(out);
    return messages + out.str();
}

// Writes through both writer paths with write(stream), which returns its messages; they
// must agree.
template <class Write>
void compareWriterPaths(Write write)
{
    fuzzCheckEqual(writtenTo(true, write), writtenTo(false, write), "the writer's two paths wrote otherwise");
}

#endif
