// Shared pieces of the system-variable file readers and writers: the frame-id limits,
// big-endian numbers and reading a length that a file states without trusting it.
#ifndef ZASYSVARFILEFORMAT_H
#define ZASYSVARFILEFORMAT_H

#include <cstdint>
#include <istream>
#include <string>

class ZaTagList;

namespace ZaSysVarFormat {

const int kMinFrameId = 1;
const int kMaxFrameId = 10000000;

inline bool isFileFrameId(long long id)
{
    return id >= kMinFrameId && id <= kMaxFrameId;
}

inline void put32(std::string& out, uint32_t v)
{
    out += static_cast<char>(v >> 24);
    out += static_cast<char>(v >> 16);
    out += static_cast<char>(v >> 8);
    out += static_cast<char>(v);
}

inline void put16(std::string& out, uint32_t v)
{
    out += static_cast<char>(v >> 8);
    out += static_cast<char>(v);
}

inline uint32_t get32(const std::string& in, std::size_t at)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(in.data()) + at;
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

inline uint32_t get16(const std::string& in, std::size_t at)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(in.data()) + at;
    return (uint32_t(p[0]) << 8) | uint32_t(p[1]);
}

// Reads n bytes into out in pieces, so that a stated size larger than the input costs no
// more memory than the input holds. False when the input ends first (out then holds what
// was there).
bool readBytes(std::istream& in, uint64_t n, std::string& out);

// The bytes of a frame's tags in a binary record: per tag the name, a zero, the value and
// a zero (0 without tags).
uint64_t tagBytes(const ZaTagList* tags);

// Skips the rest of a line, however long; false when the input ended first.
bool skipLine(std::istream& in);

}  // namespace ZaSysVarFormat

#endif
