// In-place reading of the bytes an input stream's buffer holds, for readers that scan bytes
// instead of taking them from the stream one call at a time.
//
// A view may stand in for the stream only when its own reading would come out as the
// stream's (scannable): a good stream with no tied stream and no exceptions asked for, the
// default flags (skipws and dec), no field width and the "C" locale. Its reader takes bytes
// from [next, end), moving next, and takes the stream's next block with fill(). Any other
// read of the stream must sit between sync(), which hands the position back to the stream's
// buffer, and reload(), which takes the buffer's unread bytes again. The stream is never
// read ahead of what its buffer holds, so after sync() it stands where the reader stopped.
#ifndef ZTSTREAMVIEW_H
#define ZTSTREAMVIEW_H

#include <istream>

class ZtStreamView
{
public:
    explicit ZtStreamView(std::istream& in);
    ~ZtStreamView() { sync(); }

    ZtStreamView(const ZtStreamView&) = delete;
    ZtStreamView& operator=(const ZtStreamView&) = delete;

    bool scannable() const { return scannable_; }
    std::istream& stream() { return in_; }

    // With [next, end) used up: asks the stream for its next bytes as peek() does (the
    // stream's state changes as peek changes it). False when the view still holds nothing:
    // the end of the input, a failed read, or a buffer that keeps no bytes in view.
    bool fill();
    void sync();
    void reload();

    const char* next;
    const char* end;

private:
    std::istream& in_;
    std::streambuf* buffer_;
    bool scannable_;
};

#endif
