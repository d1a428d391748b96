// A block of bytes owned by the buffer, for reading and writing whole files.
#ifndef ZTCHARBUFFER_H
#define ZTCHARBUFFER_H

#include <stddef.h>

class ZtCharBuffer
{
public:
    ZtCharBuffer();
    ~ZtCharBuffer();

    char* start() const { return start_; }
    char* end() const { return end_; }
    size_t size() const { return static_cast<size_t>(end_ - start_); }

    // Keeps the bytes before position, makes the buffer (position - start) + n bytes long
    // and moves position to the same offset in the new block (the bytes from position on
    // are dropped). Used as an append buffer: grow by the next piece, then copy it in.
    void grow(char*& position, unsigned n);

    // Replaces the bytes by the contents of the file, a regular file only. Failures
    // (ZtOpenForReading's among them) are errors on the global chain.
    void readFile(const char* path);
    // Writes all bytes to the file (truncated). Failures (ZtCheckWritable's among them)
    // are errors on the global chain.
    void writeFile(const char* path) const;

private:
    ZtCharBuffer(const ZtCharBuffer&) = delete;
    ZtCharBuffer& operator=(const ZtCharBuffer&) = delete;

    char* start_;
    char* end_;
};

#endif
