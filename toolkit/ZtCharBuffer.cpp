/*
 * Keeps one heap block for whole-file reads and writes, with start_ and end_ marking its bounds,
 * both null until the first grow or successful readFile. Those two methods finish the new block
 * before they free the old one, so a failed read leaves the earlier bytes in place.
 */
#include "ZtCharBuffer.h"

#include <string.h>

#include <fstream>

#include "ZtCompStream.h"
#include "ZtFile.h"
#include "ZtStatus.h"

ZtCharBuffer::ZtCharBuffer() : start_(nullptr), end_(nullptr)
{
}

ZtCharBuffer::~ZtCharBuffer()
{
    delete[] start_;
}

void ZtCharBuffer::grow(char*& position, unsigned n)
{
    // A null position or an empty buffer keeps nothing. With position at offset 10 and n = 5, the
    // new block has 15 bytes and position again stands at offset 10.
    size_t keep = position && start_ ? static_cast<size_t>(position - start_) : 0;
    size_t size = keep + n;
    char* block = new char[size > 0 ? size : 1];
    if (keep > 0)
        memcpy(block, start_, keep);
    delete[] start_;
    start_ = block;
    end_ = block + size;
    position = block + keep;
}

void ZtCharBuffer::readFile(const char* path)
{
    ZtCompIFStream in;
    in.openPlain(path, ZtGlobalStatus(), std::ios::in | std::ios::binary);
    if (!in.is_open()) {
        if (!in.wasRefused())
            ZtError("Unable to open file.");
        return;
    }
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    // tellg answers -1 when the stream has failed.
    if (size < 0) {
        ZtError("Unable to read file \"%s\".", path);
        return;
    }
    char* block = new char[size > 0 ? static_cast<size_t>(size) : 1];
    in.read(block, size);
    if (in.gcount() != size) {
        delete[] block;
        ZtError("Unable to read file \"%s\".", path);
        return;
    }
    delete[] start_;
    start_ = block;
    end_ = block + size;
}

void ZtCharBuffer::writeFile(const char* path) const
{
    if (!ZtCheckWritable(path, ZtGlobalStatus()))
        return;
    std::ofstream out(path, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!out.is_open()) {
        ZtError("Unable to create file.");
        return;
    }
    out.write(start_, static_cast<std::streamsize>(size()));
    // Closing flushes the last buffered bytes, so fail() is tested only afterwards.
    out.close();
    if (out.fail())
        ZtError("Unable to write file \"%s\".", path);
}
