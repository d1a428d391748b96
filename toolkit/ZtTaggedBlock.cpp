#include "ZtTaggedBlock.h"

#include <ctype.h>
#include <limits.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <istream>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ZtCharClass.h"
#include "ZtNameIndex.h"
#include "ZtSStream.h"
#include "ZtStatus.h"
#include "ZtTaggedBlockWriter.h"

// ---------------------------------------------------------------------------------------
// Block body scanner, shared by the stream reader and the in-memory scan.

namespace {

enum LineBreak { BreakLF, BreakCRLF, BreakCR, BreakEnd };

struct Line
{
    const char* begin;
    const char* end;
    LineBreak lineBreak;
    // The line feed of the break in the source text; null when the source has none there.
    const char* feed;
    // The line lies in the source text, so that its pieces can be collected in runs.
    bool inPlace;
};

inline const char* skipBlanks(const char* p, const char* end)
{
    if (p == end || !ZtIsBlankByte(*p))
        return p;
#if defined(__SSE2__)
    // Indentation sixteen characters at a time.
    const __m128i blank = _mm_set1_epi8(' ');
    const __m128i tab = _mm_set1_epi8('\t');
    while (end - p >= 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        unsigned blanks = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, blank), _mm_cmpeq_epi8(v, tab))));
        if (blanks != 0xffffu)
            return p + __builtin_ctz(~blanks);
        p += 16;
    }
#endif
    while (p < end && ZtIsBlankByte(*p))
        ++p;
    return p;
}

struct Stop
{
    const char* at;     // the first a or b, or the end
    const char* mark;   // the first c before it, or null
};

// One pass over [p, end) for the first a or b, noting the first c on the way.
inline Stop findStop(const char* p, const char* end, char a, char b, char c)
{
    const char* mark = nullptr;
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi8(a);
    const __m128i vb = _mm_set1_epi8(b);
    const __m128i vc = _mm_set1_epi8(c);
    while (end - p >= 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        unsigned stops = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb))));
        unsigned marks = mark ? 0u : static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, vc)));
        if (stops) {
            unsigned i = static_cast<unsigned>(__builtin_ctz(stops));
            marks &= (1u << i) - 1u;
            if (marks)
                mark = p + __builtin_ctz(marks);
            return Stop{p + i, mark};
        }
        if (marks)
            mark = p + __builtin_ctz(marks);
        p += 16;
    }
#endif
    for (; p < end; ++p) {
        if (*p == a || *p == b)
            return Stop{p, mark};
        if (*p == c && !mark)
            mark = p;
    }
    return Stop{end, mark};
}

// The get area of any stream buffer, so that lines can be taken from it in runs.
struct GetArea : std::streambuf
{
    static char* begin(std::streambuf* b) { return (b->*&GetArea::gptr)(); }
    static char* end(std::streambuf* b) { return (b->*&GetArea::egptr)(); }
    static void skip(std::streambuf* b, int n) { (b->*&GetArea::gbump)(n); }
    static void skipAll(std::streambuf* b, size_t n)
    {
        for (; n > INT_MAX; n -= INT_MAX)
            skip(b, INT_MAX);
        skip(b, static_cast<int>(n));
    }
};

// Where the nested blocks of a gathered body end, noted while it was gathered: the line
// start of each block's opening line and of its closing "}" line, as offsets into the
// body. Every nested level of such a body reads the same gathered text, so a block found
// again inside it ends where the first scan said, and is not scanned again. A body the
// second reading could see otherwise (a lone carriage return joins two lines, an opening
// line continued by a backslash, a zero byte) gets no shape.
class BlockShape
{
public:
    static BlockShape* make() { return new (std::nothrow) BlockShape; }
    void ref() { ++refs_; }
    void unref()
    {
        if (--refs_ == 0)
            delete this;
    }

    bool valid() const { return valid_; }
    void invalidate() { valid_ = false; }

    void open(size_t at)
    {
        if (!valid_)
            return;
        if (at > UINT32_MAX) {
            valid_ = false;
            return;
        }
        pending_.push_back(static_cast<uint32_t>(opens_.size()));
        opens_.push_back(static_cast<uint32_t>(at));
        closes_.push_back(0);
    }
    void close(size_t at)
    {
        if (!valid_)
            return;
        if (pending_.empty() || at > UINT32_MAX) {
            valid_ = false;
            return;
        }
        closes_[pending_.back()] = static_cast<uint32_t>(at);
        pending_.pop_back();
    }
    // Every block closed: the shape can be used.
    bool finish()
    {
        if (!pending_.empty())
            valid_ = false;
        std::vector<uint32_t>().swap(pending_);
        return valid_;
    }

    // The start of the closing line of the block whose opening line starts at the offset;
    // false when no block opens there.
    bool closeOf(size_t at, size_t* closing) const
    {
        size_t lo = 0;
        size_t hi = opens_.size();
        while (lo < hi) {
            size_t mid = lo + (hi - lo) / 2;
            if (opens_[mid] < at)
                lo = mid + 1;
            else
                hi = mid;
        }
        if (lo == opens_.size() || opens_[lo] != at)
            return false;
        *closing = closes_[lo];
        return true;
    }

private:
    BlockShape() : refs_(1), valid_(true) {}
    ~BlockShape() = default;

    int refs_;
    bool valid_;
    std::vector<uint32_t> opens_;
    std::vector<uint32_t> closes_;
    std::vector<uint32_t> pending_;
};

// A counted hold on a shape.
class ShapeRef
{
public:
    ShapeRef() : shape_(nullptr) {}
    explicit ShapeRef(BlockShape* adopted) : shape_(adopted) {}
    ShapeRef(const ShapeRef& other) : shape_(other.shape_)
    {
        if (shape_)
            shape_->ref();
    }
    ShapeRef(ShapeRef&& other) noexcept : shape_(other.shape_) { other.shape_ = nullptr; }
    ShapeRef& operator=(ShapeRef other) noexcept
    {
        std::swap(shape_, other.shape_);
        return *this;
    }
    ~ShapeRef()
    {
        if (shape_)
            shape_->unref();
    }
    BlockShape* get() const { return shape_; }
    explicit operator bool() const { return shape_ != nullptr; }

private:
    BlockShape* shape_;
};

// A block body the entry reader handed out with a shape: the body, its shape and where it
// starts in the shape's text. A stream set up over exactly this text takes it along.
struct ShapedText
{
    ZtStr text;
    ShapeRef shape;
    size_t base = 0;
};

// The streams reading a shaped text, innermost last.
struct ShapedStream
{
    const std::streambuf* buf;
    const char* begin;   // the text's first character
    ShapedText shaped;
};

struct ShapeState
{
    bool enabled = true;
    ShapedText last;   // the last block value handed out, until a stream takes it
    std::vector<ShapedStream> streams;
};

// One for the program: the readers of nested block texts share it, their streams stacked.
ShapeState& shapeState()
{
    static ShapeState state;
    return state;
}

// The shaped stream reading through the buffer, or null.
const ShapedStream* shapedStream(const std::streambuf* buf)
{
    std::vector<ShapedStream>& streams = shapeState().streams;
    for (size_t i = streams.size(); i-- > 0;)
        if (streams[i].buf == buf)
            return &streams[i];
    return nullptr;
}

// True when some '{' of the text opens a nested block: only blanks, tabs and at most a
// '#' comment follow it.
bool opensBlock(const char* p, const char* end)
{
    for (;;) {
        const char* brace = static_cast<const char*>(memchr(p, '{', static_cast<size_t>(end - p)));
        if (!brace)
            return false;
        const char* rest = skipBlanks(brace + 1, end);
        if (rest == end || *rest == '#')
            return true;
        p = brace + 1;
    }
}

// ScanOpen: the body goes on.
enum ScanResult { ScanOpen, ScanClosed, ScanError, ScanNoMemory };

// A body line whose first non-blank character is the '}' at p: ScanError (reported) when
// more than blanks and a comment follow it; else it closes a block and the depth goes
// down: ScanClosed for the entry's own block, ScanOpen for a nested one.
inline ScanResult closingLine(const char* p, const char* end, int& depth, const ZtStr& tag,
                              ZtStatusChain& status)
{
    const char* rest = skipBlanks(p + 1, end);
    if (rest < end && *rest != '#') {
        status.error("Invalid character ('%c') trailing '%c' for '%s'.", *rest, '}', tag.chars());
        return ScanError;
    }
    return --depth == 0 ? ScanClosed : ScanOpen;
}

// Collects a block body in one buffer that the entry reader keeps between calls (the
// reader never runs inside itself); a large one becomes the body's string itself. The
// buffer starts with room for a string's record, so that it can.
class BufferSink
{
public:
    BufferSink() : ok_(true) { used_ = 0; }
    void put(char c)
    {
        if (ok_ && (capacity_ - used_ > 1 || grow(1)))
            chars()[used_++] = c;
    }
    void put(const char* begin, const char* end)
    {
        size_t n = static_cast<size_t>(end - begin);
        if (ok_ && (capacity_ - used_ > n || grow(n))) {
            memcpy(chars() + used_, begin, n);
            used_ += n;
        }
    }
    bool ok() const { return ok_; }
    size_t size() const { return used_; }
    // The collected text as a string: the buffer itself when it is large (the sink then
    // starts again without one), else a copy.
    ZtStr take()
    {
        if (capacity_ <= kKeptCapacity || used_ > INT_MAX)
            return ZtStr(block_ ? chars() : "", static_cast<int>(used_));
        char* block = block_;
        if (capacity_ - used_ > capacity_ / 4) {
            // Much room left: give it back.
            if (char* smaller = static_cast<char*>(realloc(block, ZtStr::BlockHeader + used_ + 1)))
                block = smaller;
        }
        block_ = nullptr;
        capacity_ = 0;
        size_t n = used_;
        used_ = 0;
        return ZtStr::takeBlock(block, static_cast<int64_t>(n));
    }
    void release()
    {
        if (capacity_ > kKeptCapacity) {
            free(block_);
            block_ = nullptr;
            capacity_ = 0;
        }
        used_ = 0;
    }

private:
    enum : size_t { kKeptCapacity = 64 * 1024 };

    static char* chars() { return block_ + ZtStr::BlockHeader; }

    // Room for n more characters and a terminator.
    bool grow(size_t n)
    {
        size_t wanted = capacity_ ? capacity_ : 1024;
        while (wanted - used_ <= n)
            wanted *= 2;
        char* bigger = static_cast<char*>(realloc(block_, ZtStr::BlockHeader + wanted));
        if (!bigger) {
            ok_ = false;
            return false;
        }
        block_ = bigger;
        capacity_ = wanted;
        return true;
    }

    static char* block_;      // the record's room, then capacity_ characters
    static size_t capacity_;
    static size_t used_;
    bool ok_;
};

char* BufferSink::block_ = nullptr;
size_t BufferSink::capacity_ = 0;
size_t BufferSink::used_ = 0;

// Lines of a stream, read through its buffer so that the stream's state is only touched
// when the input really ends inside a block. The body's pieces are collected as runs of
// the buffer while they follow each other there, and copied out only when a run breaks
// or the buffer is about to be refilled; a body that is one run is never copied before
// it becomes the value.
class StreamLines
{
public:
    StreamLines(std::istream& in, bool shaped)
        : in_(in), buf_(in.rdbuf()), runBegin_(nullptr), runEnd_(nullptr), emitted_(0),
          shaped_(shaped), shape_(nullptr)
    {
    }
    ~StreamLines()
    {
        if (shape_)
            shape_->unref();
    }

    // The body's shape when it was noted whole (every nested block closed, nothing that
    // would read otherwise a second time); null otherwise or when no block is nested.
    ShapeRef takeShape()
    {
        BlockShape* shape = shape_;
        shape_ = nullptr;
        if (shape && !shape->finish()) {
            shape->unref();
            shape = nullptr;
        }
        return ShapeRef(shape);
    }
    size_t emitted() const { return emitted_; }

    // A nested block opens on the line whose first emitted character comes next, or
    // closes there; a line the second reading would split or join otherwise.
    void noteOpen(size_t at)
    {
        if (!shaped_)
            return;
        if (!shape_)
            shape_ = BlockShape::make();
        if (!shape_) {
            shaped_ = false;
            return;
        }
        shape_->open(at);
    }
    void noteClose(size_t at)
    {
        if (shape_)
            shape_->close(at);
    }
    void noteOdd()
    {
        shaped_ = false;
        if (shape_)
            shape_->invalidate();
    }
    void noteOpen() { noteOpen(emitted_); }
    void noteClose() { noteClose(emitted_); }

    // The next line when takeBuffered has left one that does not lie whole in the buffer.
    bool next(Line& line)
    {
        // The buffer may be refilled from here on.
        flush();
        return readLine(line);
    }

    // Takes every further line that lies whole in the buffer, by the rules of scanBody;
    // ScanOpen when the next line must come through next().
    ScanResult takeBuffered(int& depth, bool& joined, const ZtStr& tag, ZtStatusChain& status)
    {
        if (!buf_)
            return ScanOpen;
        const char* cur = GetArea::begin(buf_);
        const char* const stop = GetArea::end(buf_);
        const char* const start = cur;
        const char* runBegin = runBegin_;
        const char* runEnd = runEnd_;
        size_t emitted = emitted_;
        ScanResult result = ScanOpen;
        // Appends [a, b) of the buffer to the run, or begins a new run there.
        auto emit = [&](const char* a, const char* b) {
            if (a != runEnd) {
                if (runBegin != runEnd)
                    sink_.put(runBegin, runEnd);
                runBegin = a;
            }
            runEnd = b;
            emitted += static_cast<size_t>(b - a);
        };
        while (cur < stop && sink_.ok()) {
            // Blanks never end a line: a line that is not continued is searched from its
            // first other character.
            const char* p = joined ? cur : skipBlanks(cur, stop);
            Stop found = findStop(p, stop, '\n', '\r', '{');
            const char* end = found.at;
            const char* feed;
            const char* after;
            if (end == stop)
                break;
            if (*end == '\n') {
                feed = end;
                after = end + 1;
            } else if (end + 1 == stop) {
                break;   // a LF may follow the CR in the next buffer
            } else if (end[1] == '\n') {
                feed = end + 1;
                after = end + 2;
            } else {
                feed = nullptr;
                after = end + 1;
                noteOdd();   // a lone carriage return: two lines that read as one again
            }

            if (joined) {
                emit(cur, end);
                joined = false;
                if (feed) {
                    emit(feed, feed + 1);
                    joined = end > cur && end[-1] == '\\';
                }
                cur = after;
                continue;
            }
            if (p < end) {
                if (*p == '}') {
                    result = closingLine(p, end, depth, tag, status);
                    if (result != ScanOpen) {
                        cur = after;
                        break;
                    }
                    noteClose(emitted);
                    emit(p, p + 1);
                } else if (*p != '#') {
                    bool opens = false;
                    if (found.mark) {
                        // Mostly the first '{' is the one that opens.
                        const char* rest = skipBlanks(found.mark + 1, end);
                        if (rest == end || *rest == '#' || opensBlock(found.mark + 1, end)) {
                            ++depth;
                            opens = true;
                            noteOpen(emitted);
                        }
                    }
                    emit(p, end);
                    joined = feed && end[-1] == '\\';
                    if (joined && opens)
                        noteOdd();
                }
            }
            if (feed)
                emit(feed, feed + 1);
            cur = after;
        }
        if (result == ScanOpen && !sink_.ok())
            result = ScanNoMemory;
        runBegin_ = runBegin;
        runEnd_ = runEnd;
        emitted_ = emitted;
        GetArea::skipAll(buf_, static_cast<size_t>(cur - start));
        return result;
    }

    void hitEnd() { in_.setstate(std::ios::eofbit); }

    bool ok() const { return sink_.ok(); }
    void put(const Line& line, const char* begin, const char* end)
    {
        emitted_ += static_cast<size_t>(end - begin);
        if (!line.inPlace) {
            flush();
            sink_.put(begin, end);
            return;
        }
        if (begin != runEnd_) {
            flush();
            runBegin_ = begin;
        }
        runEnd_ = end;
    }
    void putFeed(const Line& line)
    {
        ++emitted_;
        if (line.feed) {
            put(line, line.feed, line.feed + 1);
        } else {
            flush();
            sink_.put('\n');
        }
    }

    // The collected body (before the buffer is read again), or nothing when it failed.
    ZtStr value()
    {
        if (sink_.size() == 0)
            return ZtStr(runBegin_ ? runBegin_ : "", static_cast<int>(runEnd_ - runBegin_));
        flush();
        return sink_.take();
    }
    void release() { sink_.release(); }

private:
    void flush()
    {
        if (runBegin_ != runEnd_)
            sink_.put(runBegin_, runEnd_);
        runBegin_ = runEnd_ = nullptr;
    }

    // A line that does not lie whole in the buffer, or any line of a buffer without a
    // get area: taken character by character and in runs, through refills.
    bool readLine(Line& line)
    {
        text_.clear();
        typedef std::char_traits<char> traits;
        LineBreak lineBreak = BreakEnd;
        if (!buf_)
            return false;
        for (;;) {
            // Whole runs of the buffered characters up to a line break at a time.
            char* run = GetArea::begin(buf_);
            char* stop = GetArea::end(buf_);
            if (run == stop) {
                if (buf_->sgetc() == traits::eof())
                    break;
                if (GetArea::begin(buf_) != GetArea::end(buf_))
                    continue;
            } else {
                if (stop - run > INT_MAX)
                    stop = run + INT_MAX;
                char* p = static_cast<char*>(memchr(run, '\n', static_cast<size_t>(stop - run)));
                char* limit = p ? p : stop;
                char* cr = static_cast<char*>(memchr(run, '\r', static_cast<size_t>(limit - run)));
                p = cr ? cr : limit;
                if (text_.empty() && p < stop && (*p == '\n' || p + 1 < GetArea::end(buf_))) {
                    // After a refill the line may lie in the buffer after all.
                    GetArea::skip(buf_, static_cast<int>(p - run));
                    line.begin = run;
                    line.end = p;
                    line.inPlace = true;
                    line.feed = p + (*p == '\r');
                    line.lineBreak = takeBreak();
                    if (line.lineBreak == BreakCR)
                        line.feed = nullptr;
                    return true;
                }
                text_.append(run, static_cast<size_t>(p - run));
                GetArea::skip(buf_, static_cast<int>(p - run));
                if (p == stop)
                    continue;
            }
            // A line break, or any character of a buffer without a get area.
            int c = buf_->sbumpc();
            if (c == traits::eof())
                break;
            if (c != '\n' && c != '\r') {
                text_.push_back(static_cast<char>(c));
                continue;
            }
            lineBreak = breakAfter(c);
            break;
        }
        if (lineBreak == BreakEnd && text_.empty())
            return false;
        line.begin = text_.data();
        line.end = text_.data() + text_.size();
        line.lineBreak = lineBreak;
        line.feed = nullptr;
        line.inPlace = false;
        return true;
    }

    // The break that begins with c, taken: a CR takes a LF after it along.
    LineBreak breakAfter(int c)
    {
        if (c == '\n')
            return BreakLF;
        if (buf_->sgetc() == '\n') {
            buf_->sbumpc();
            return BreakCRLF;
        }
        return BreakCR;
    }
    // Takes the break character under the get position.
    LineBreak takeBreak() { return breakAfter(buf_->sbumpc()); }

    std::istream& in_;
    std::streambuf* buf_;
    std::string text_;
    BufferSink sink_;
    const char* runBegin_;
    const char* runEnd_;
    size_t emitted_;      // characters of the body so far
    bool shaped_;         // the body's shape is still being noted
    BlockShape* shape_;   // made at the first nested block
};

// Lines of a zero-terminated text, scanned in place; nothing is collected.
class MemoryLines
{
public:
    explicit MemoryLines(char* text) : cursor_(text) {}

    bool next(Line& line)
    {
        if (*cursor_ == '\0')
            return false;
        char* p = cursor_;
        while (*p && *p != '\n' && *p != '\r')
            ++p;
        line.begin = cursor_;
        line.end = p;
        line.feed = nullptr;
        line.inPlace = true;
        if (*p == '\n') {
            line.lineBreak = BreakLF;
            ++p;
        } else if (*p == '\r') {
            ++p;
            if (*p == '\n') {
                ++p;
                line.lineBreak = BreakCRLF;
            } else {
                line.lineBreak = BreakCR;
            }
        } else {
            line.lineBreak = BreakEnd;
        }
        cursor_ = p;
        return true;
    }

    void hitEnd() {}
    char* position() const { return cursor_; }

    ScanResult takeBuffered(int&, bool&, const ZtStr&, ZtStatusChain&) { return ScanOpen; }
    bool ok() const { return true; }
    void noteOpen() {}
    void noteClose() {}
    void noteOdd() {}
    void put(const Line&, const char*, const char*) {}
    void putFeed(const Line&) {}

private:
    char* cursor_;
};

// Scans a block body from its first line, handing the body's pieces to the source. On
// ScanClosed, *closing is the closing '}' (only for sources that lie in memory) and the
// source stands after the closing line.
template <class Source>
ScanResult scanBody(Source& source, const ZtStr& tag, ZtStatusChain& status, const char** closing)
{
    int depth = 1;
    bool joined = false;   // the previous line ended in a backslash and a line feed
    Line line;
    for (;;) {
        if (!source.ok())
            return ScanNoMemory;
        ScanResult taken = source.takeBuffered(depth, joined, tag, status);
        if (taken != ScanOpen)
            return taken;
        if (!source.next(line))
            break;
        bool feed = line.lineBreak == BreakLF || line.lineBreak == BreakCRLF;
        bool lastLine = line.lineBreak == BreakEnd;
        if (line.lineBreak == BreakCR)
            source.noteOdd();

        if (joined) {
            // A continued line is copied verbatim; it may continue again.
            source.put(line, line.begin, line.end);
            if (feed) {
                source.putFeed(line);
                joined = line.end > line.begin && line.end[-1] == '\\';
            } else {
                joined = false;
            }
            if (lastLine)
                break;
            continue;
        }

        const char* p = skipBlanks(line.begin, line.end);
        if (p < line.end && *p == '}') {
            ScanResult closed = closingLine(p, line.end, depth, tag, status);
            if (closed != ScanOpen) {
                if (closed == ScanClosed && closing)
                    *closing = p;
                return closed;
            }
            source.noteClose();
            source.put(line, p, p + 1);
        } else if (p < line.end && *p == '#') {
            // A comment: its text is dropped, its line feed kept.
        } else if (p < line.end) {
            const bool opens = opensBlock(p, line.end);
            if (opens) {
                ++depth;
                source.noteOpen();
            }
            source.put(line, p, line.end);
            joined = feed && line.end[-1] == '\\';
            if (joined && opens)
                source.noteOdd();
        }
        if (feed)
            source.putFeed(line);
        if (lastLine)
            break;
    }
    source.hitEnd();
    if (!source.ok())
        return ScanNoMemory;
    ZtReportUnclosedBlock(tag, status);
    return ScanError;
}

// Short tags and values repeat all through a file (keywords, "0", "NO", body names):
// the last string made for each of a few hundred hash slots is handed out again, shared,
// instead of a new one. Strings are copy-on-write, so sharing is not visible.
class ShortTexts
{
public:
    enum { MaxLength = 24, Slots = 512 };

    ZtStr get(const char* begin, size_t length)
    {
        if (length > MaxLength)
            return ZtStr(begin, static_cast<int>(length));
        // The length and the first and last eight characters decide the slot.
        uint64_t head = 0;
        uint64_t tail = 0;
        if (length >= 8) {
            memcpy(&head, begin, 8);
            memcpy(&tail, begin + length - 8, 8);
        } else if (length >= 4) {
            uint32_t first, last;
            memcpy(&first, begin, 4);
            memcpy(&last, begin + length - 4, 4);
            head = (static_cast<uint64_t>(last) << 32) | first;
        } else {
            for (size_t i = 0; i < length; ++i)
                head = (head << 8) | static_cast<unsigned char>(begin[i]);
        }
        const uint64_t hash = (head * 0x9E3779B97F4A7C15ull) ^ ((tail + length) * 0xC2B2AE3D27D4EB4Full);
        Slot& slot = slots_[(hash >> 40) % Slots];
        if (slot.length != length || slot.text.isNull() || !sameChars(slot.text.chars(), begin, length)) {
            slot.text = ZtStr(begin, static_cast<int>(length));
            slot.length = length;
        }
        return slot.text;
    }

private:
    struct Slot
    {
        ZtStr text;
        size_t length = 0;
    };

    // n at most MaxLength: from eight on, three overlapping words cover the characters.
    static bool sameChars(const char* a, const char* b, size_t n)
    {
        if (n < 8) {
            if (n >= 4) {
                uint32_t x0, y0, x1, y1;
                memcpy(&x0, a, 4);
                memcpy(&y0, b, 4);
                memcpy(&x1, a + n - 4, 4);
                memcpy(&y1, b + n - 4, 4);
                return x0 == y0 && x1 == y1;
            }
            for (size_t i = 0; i < n; ++i)
                if (a[i] != b[i])
                    return false;
            return true;
        }
        const size_t at[3] = {0, n - 8, n > 16 ? size_t{8} : size_t{0}};
        for (size_t i : at) {
            uint64_t x, y;
            memcpy(&x, a + i, 8);
            memcpy(&y, b + i, 8);
            if (x != y)
                return false;
        }
        return true;
    }

    Slot slots_[Slots];
};

// One for the program; a lookup calls nothing that could look up again.
ShortTexts& shortTexts()
{
    static ShortTexts texts;
    return texts;
}

// The text (which holds no zero byte) without its leading and trailing white space.
inline ZtStr trimmed(ShortTexts& texts, const char* begin, const char* end)
{
    while (begin < end && ZtIsLocaleSpace(*begin))
        ++begin;
    while (end > begin && ZtIsLocaleSpace(end[-1]))
        --end;
    return texts.get(begin, static_cast<size_t>(end - begin));
}

// The next line with its leading white space stripped, taken straight from the stream's
// buffer when the whole line and its line feed lie there; the same text, stream position
// and state as ZtStr::readLine and stripLeadingSpace(false) give. The line stays in the
// buffer until the stream is read again; *colon is its first ':' (null when none). False,
// with nothing read, when the line must go through them (a long line, the end of the
// buffer, a zero byte or a stream not in a good state).
bool readBufferedLine(std::istream& in, const char** text, const char** end, const char** colon)
{
    if (in.rdstate() != std::ios::goodbit)
        return false;
    std::streambuf* buf = in.rdbuf();
    if (!buf)
        return false;
    const char* begin = GetArea::begin(buf);
    const char* stop = GetArea::end(buf);
    if (begin == stop)
        return false;
    // readLine reads in blocks of 255 characters; a line within one block reads alike.
    const size_t limit = 255;
    size_t available = static_cast<size_t>(stop - begin);
    if (available > limit)
        stop = begin + limit;
    Stop found = findStop(begin, stop, '\n', '\0', ':');
    if (found.at == stop || *found.at != '\n')
        return false;
    const char* feed = found.at;
    const char* lineEnd = feed;
    if (lineEnd > begin && lineEnd[-1] == '\r')
        --lineEnd;
    const char* start = begin;
    while (start < lineEnd && ZtIsLocaleSpace(*start))
        ++start;
    *text = start;
    *end = lineEnd;
    *colon = found.mark;   // neither white space nor a CR: within [start, lineEnd)
    GetArea::skip(buf, static_cast<int>(feed - begin) + 1);
    return true;
}

// True when a good stream without a tied stream to flush has nothing more to read.
bool atBufferedEnd(std::istream& in)
{
    std::streambuf* buf = in.rdbuf();
    return in.rdstate() == std::ios::goodbit && !in.tie() && buf &&
           GetArea::begin(buf) == GetArea::end(buf) &&
           buf->sgetc() == std::char_traits<char>::eof();
}

// The body of the block whose opening line starts at lineStart of a shaped stream, taken
// without scanning it again: the body's text as the scan would gather it, the stream after
// the closing line, the body handed on with the shape. False, with nothing read, when the
// shape knows no block there.
bool takeShapedBlock(std::istream& in, const ShapedStream& shaped, const char* lineStart, ZtStr& value)
{
    std::streambuf* buf = in.rdbuf();
    if (!lineStart || !buf || in.rdstate() != std::ios::goodbit)
        return false;
    const char* body = GetArea::begin(buf);
    const char* stop = GetArea::end(buf);
    if (lineStart < shaped.begin || body < lineStart)
        return false;
    const size_t base = shaped.shaped.base;
    size_t closing = 0;
    if (!shaped.shaped.shape.get()->closeOf(base + static_cast<size_t>(lineStart - shaped.begin), &closing))
        return false;
    const size_t bodyAt = base + static_cast<size_t>(body - shaped.begin);
    if (closing < bodyAt || static_cast<size_t>(stop - body) < closing - bodyAt + 2)
        return false;
    const char* close = body + (closing - bodyAt);
    if (close[0] != '}' || close[1] != '\n' || close - body > INT_MAX)
        return false;
    value = ZtStr(body, static_cast<int>(close - body));
    GetArea::skipAll(buf, static_cast<size_t>(close + 2 - body));
    ShapeState& shapes = shapeState();
    shapes.last.text = value;
    shapes.last.shape = shaped.shaped.shape;
    shapes.last.base = bodyAt;
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Entry reader

void ZtReportMissingTagSeparator(const ZtStr& line, ZtStatusChain& status)
{
    status.error(ZtStr("No ':' or '{' following tag '") + ZtMessageQuote(line) + "'.");
}

void ZtReportUnclosedBlock(const ZtStr& tag, ZtStatusChain& status)
{
    status.error(ZtStr("Hit end of file without reading '}' for tag ") + ZtMessageQuote(tag));
}

namespace {

// An entry line with its leading white space stripped: [text, end) and its first ':'
// (null when none), taken from the stream's buffer or, when it had to go through the line
// reader, held in line; in a shaped text also where it starts in the buffer.
struct EntryLine
{
    ZtStr line;
    const char* text;
    const char* end;
    const char* colon;
    const char* lineStart = nullptr;
    bool buffered;

    ZtStr copy() const { return buffered ? ZtStr(text, static_cast<int>(end - text)) : line; }
};

// The next entry line, past empty lines, white space and comment lines. False at the end
// of the input, with the stream's state as the line reader leaves it there.
inline bool readEntryLine(std::istream& in, bool shaped, bool* isValue, EntryLine& l)
{
    for (;;) {
        if (shaped)
            l.lineStart = GetArea::begin(in.rdbuf());
        l.buffered = readBufferedLine(in, &l.text, &l.end, &l.colon);
        if (!l.buffered) {
            if (atBufferedEnd(in)) {
                // What the line reader's get() leaves at the end of the input.
                in.setstate(std::ios::eofbit | std::ios::failbit);
                return false;
            }
            l.line.readLine(in);
            if (l.line.isNull())
                return false;
            l.line.stripLeadingSpace(false);
            l.text = l.line.chars();
            l.end = l.text + l.line.length();
            l.colon = static_cast<const char*>(memchr(l.text, ':', static_cast<size_t>(l.end - l.text)));
        }
        if (isValue)
            *isValue = false;
        if (l.end > l.text && *l.text != '#')
            return true;
    }
}

// The value [begin, end) of a line that ends in a backslash: each trailing backslash
// becomes a line feed and the next line follows unchanged, then the whole is trimmed.
ZtStr joinContinuedValue(std::istream& in, ShortTexts& texts, const char* begin, const char* end)
{
    std::string joined(begin, end);
    while (!joined.empty() && joined.back() == '\\') {
        joined.back() = '\n';
        ZtStr next;
        next.readLine(in);
        if (next.isNull()) {
            // The entry is delivered; the next call finds the end again.
            in.clear(in.rdstate() & std::ios::badbit);
            break;
        }
        joined.append(next.chars(), static_cast<size_t>(next.length()));
    }
    return trimmed(texts, joined.data(), joined.data() + joined.size());
}

// A value line: the trimmed tag before its first ':' and the trimmed value after it.
inline void readValueLine(std::istream& in, ShortTexts& texts, const EntryLine& l, ZtStr& tag, ZtStr& value)
{
    tag = trimmed(texts, l.text, l.colon);
    if (l.end[-1] != '\\')
        value = trimmed(texts, l.colon + 1, l.end);
    else
        value = joinContinuedValue(in, texts, l.colon + 1, l.end);
}

// The body of a block scanned from the stream; a body that can be read as it was gathered
// is handed on with its shape.
bool scanBlockBody(std::istream& in, ShapeState& shapes, const ZtStr& tag, ZtStr& value, ZtStatusChain& status)
{
    StreamLines source(in, shapes.enabled);
    ScanResult result = scanBody(source, tag, status, nullptr);
    if (result == ScanNoMemory) {
        source.release();
        status.error("Insufficient memory.");
        return false;
    }
    if (result == ScanError) {
        source.release();
        return false;
    }
    value = source.value();
    ShapeRef shape = source.takeShape();
    if (shape && source.emitted() == static_cast<size_t>(value.length()) &&
        !memchr(value.chars(), '\0', static_cast<size_t>(value.length()))) {
        shapes.last.text = value;
        shapes.last.shape = std::move(shape);
        shapes.last.base = 0;
    }
    source.release();
    return true;
}

// A block line (a line without ':'): the trimmed tag before its '{', nothing but white
// space and a comment after it, then the body, taken from the shape of the text it lies
// in when that knows it, else scanned.
bool readBlockEntry(std::istream& in, ShapeState& shapes, const ShapedStream* shaped, ShortTexts& texts,
                    const EntryLine& l, ZtStr& tag, ZtStr& value, ZtStatusChain& status)
{
    const char* brace = static_cast<const char*>(memchr(l.text, '{', static_cast<size_t>(l.end - l.text)));
    if (!brace) {
        ZtReportMissingTagSeparator(l.copy(), status);
        return false;
    }
    tag = trimmed(texts, l.text, brace);
    const char* rest = brace + 1;
    while (rest < l.end && ZtIsLocaleSpace(*rest))
        ++rest;
    if (rest < l.end && *rest != '#') {
        status.error("Invalid characters trailing '{' for '%s'.", tag.chars());
        return false;
    }
    if (shaped && takeShapedBlock(in, *shaped, l.lineStart, value))
        return true;
    return scanBlockBody(in, shapes, tag, value, status);
}

}  // namespace

bool ZtReadTaggedEntry(std::istream& in, ZtStr& tag, ZtStr& value, bool* isValue,
                       ZtStatusChain& status)
{
    ShapeState& shapes = shapeState();
    // A block value no stream took by now is scanned again when it is read.
    if (shapes.last.shape)
        shapes.last = ShapedText();
    const ShapedStream* shaped = shapes.streams.empty() ? nullptr : shapedStream(in.rdbuf());

    EntryLine line;
    if (!readEntryLine(in, shaped != nullptr, isValue, line))
        return true;
    ShortTexts& texts = shortTexts();
    if (!line.colon)
        return readBlockEntry(in, shapes, shaped, texts, line, tag, value, status);
    readValueLine(in, texts, line, tag, value);
    if (isValue)
        *isValue = true;
    return true;
}

ZtShapedTextScope::ZtShapedTextScope(const std::streambuf* buf, const char* text) : buf_(buf), taken_(false)
{
    ShapeState& shapes = shapeState();
    if (!shapes.last.shape || shapes.last.text.chars() != text)
        return;
    shapes.streams.push_back(ShapedStream{buf, text, std::move(shapes.last)});
    shapes.last = ShapedText();
    taken_ = true;
}

ZtShapedTextScope::~ZtShapedTextScope()
{
    if (!taken_)
        return;
    std::vector<ShapedStream>& streams = shapeState().streams;
    for (size_t i = streams.size(); i-- > 0;) {
        if (streams[i].buf == buf_) {
            streams.erase(streams.begin() + static_cast<long>(i));
            return;
        }
    }
}

void ZtSetBlockShapesEnabled(bool enabled)
{
    ShapeState& shapes = shapeState();
    shapes.enabled = enabled;
    shapes.last = ShapedText();
}

std::pair<char*, char*> ZtFindBlockEnd(char* body, const ZtStr& tag, ZtStatusChain& status)
{
    MemoryLines source(body);
    const char* closing = nullptr;
    if (scanBody(source, tag, status, &closing) != ScanClosed)
        return std::make_pair(source.position(), source.position());
    return std::make_pair(const_cast<char*>(closing), source.position());
}

// ---------------------------------------------------------------------------------------
// ZtCharQueue

ZtCharQueue::ZtCharQueue() : write_(nullptr), chunkEnd_(nullptr), first_(nullptr), last_(nullptr)
{
    first_ = new (std::nothrow) Chunk;
    if (first_) {
        first_->next = nullptr;
        last_ = first_;
        write_ = first_->chars;
        chunkEnd_ = first_->chars + ChunkSize;
    }
}

ZtCharQueue::~ZtCharQueue()
{
    release();
}

bool ZtCharQueue::newChunk()
{
    Chunk* chunk = new (std::nothrow) Chunk;
    if (!chunk)
        return false;
    chunk->next = nullptr;
    last_->next = chunk;
    last_ = chunk;
    write_ = chunk->chars;
    chunkEnd_ = chunk->chars + ChunkSize;
    return true;
}

bool ZtCharQueue::push(char c)
{
    if (!last_ || (write_ == chunkEnd_ && !newChunk()))
        return false;
    *write_++ = c;
    return true;
}

bool ZtCharQueue::push(const char* text, size_t count)
{
    while (count > 0) {
        if (!last_ || (write_ == chunkEnd_ && !newChunk()))
            return false;
        size_t room = static_cast<size_t>(chunkEnd_ - write_);
        size_t n = count < room ? count : room;
        memcpy(write_, text, n);
        write_ += n;
        text += n;
        count -= n;
    }
    return true;
}

size_t ZtCharQueue::size() const
{
    if (!first_)
        return 0;
    size_t n = 0;
    for (const Chunk* c = first_; c != last_; c = c->next)
        n += ChunkSize;
    return n + static_cast<size_t>(write_ - last_->chars);
}

void ZtCharQueue::copyTo(char* out) const
{
    for (const Chunk* c = first_; c; c = c->next) {
        size_t n = c == last_ ? static_cast<size_t>(write_ - c->chars)
                                 : static_cast<size_t>(ChunkSize);
        memcpy(out, c->chars, n);
        out += n;
    }
}

void ZtCharQueue::release()
{
    Chunk* c = first_;
    while (c) {
        Chunk* next = c->next;
        delete c;
        c = next;
    }
    first_ = last_ = nullptr;
    write_ = chunkEnd_ = nullptr;
}

// ---------------------------------------------------------------------------------------
// Paths

ZtStr ZtTaggedPathComponent(const ZtStr& component, int* occurrence)
{
    const char* text = component.chars();
    int length = component.length();
    int digits = length;
    while (digits > 0 && text[digits - 1] >= '0' && text[digits - 1] <= '9')
        --digits;
    *occurrence = 0;
    if (digits == 0 || digits == length)
        return component;
    long long number = 0;
    for (int i = digits; i < length; ++i) {
        number = number * 10 + (text[i] - '0');
        if (number > INT_MAX)
            return component;
    }
    if (number == 0)
        return component;
    *occurrence = static_cast<int>(number - 1);
    return ZtStr(text, digits);
}

ZtStr ZtTaggedPathParent(const ZtStr& path)
{
    int dot;
    if (!path.findLast('.', &dot) || dot == 0)
        return ZtStr("");
    return ZtStr(path.chars(), dot);
}

namespace {

// The last component of a path, taken whole.
ZtStr lastComponent(const ZtStr& path)
{
    int dot;
    if (!path.findLast('.', &dot))
        return path;
    return ZtStr(path.chars() + dot + 1);
}

// Calls f(name, occurrence) for each non-empty component; stops when f answers false.
template <class F>
bool forEachComponent(const ZtStr& path, F f)
{
    const char* p = path.chars();
    const char* end = p + path.length();
    while (p < end) {
        const char* dot = static_cast<const char*>(memchr(p, '.', static_cast<size_t>(end - p)));
        const char* stop = dot ? dot : end;
        if (stop > p) {
            int occurrence;
            ZtStr name = ZtTaggedPathComponent(ZtStr(p, static_cast<int>(stop - p)), &occurrence);
            if (!f(name, occurrence))
                return false;
        }
        p = stop + 1;
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// ZtTaggedBlock

namespace {

// A child's name changes behind its parent's back only through setName or an assignment
// to a node the tree handed out. Each such change counts here; an index built before the
// latest one is built again before it is used.
unsigned long long nameChanges = 0;

}  // namespace

// The children of each name, in order. Each child has a serial number, given in order as
// children come; a child's position is its serial less the number of children with a
// smaller serial that have gone since the index was built (counted in a Fenwick tree), so
// that removing a child does not renumber the others.
struct ZtTaggedBlock::ChildIndex
{
    ChildIndex(const std::vector<ZtTaggedBlock>& children, unsigned long long changes)
        : gone(2 * children.size() + IndexedChildren, 0), nextSerial(children.size()), builtAt(changes)
    {
        for (size_t i = 0; i < children.size(); ++i)
            serials.at(children[i].name_).push_back(i);
    }

    size_t position(size_t serial) const
    {
        size_t before = 0;
        for (size_t i = serial; i > 0; i -= i & (~i + 1))
            before += gone[i - 1];
        return serial - before;
    }
    void markGone(size_t serial)
    {
        for (size_t i = serial + 1; i <= gone.size(); i += i & (~i + 1))
            ++gone[i - 1];
    }
    bool full() const { return nextSerial >= gone.size(); }

    ZtNameIndex<std::vector<size_t>> serials;   // of each name, ascending
    std::vector<size_t> gone;                   // the Fenwick tree over the serials
    size_t nextSerial;
    unsigned long long builtAt;
};

ZtTaggedBlock::ZtTaggedBlock()
{
}

ZtTaggedBlock::ZtTaggedBlock(const ZtStr& name) : name_(name)
{
}

ZtTaggedBlock::ZtTaggedBlock(const ZtTaggedBlock& other)
    : name_(other.name_), value_(other.value_), children_(other.children_)
{
}

ZtTaggedBlock::ZtTaggedBlock(ZtTaggedBlock&& other) noexcept
    : name_(other.name_), value_(other.value_),
      children_(std::move(other.children_)), index_(std::move(other.index_))
{
    other.children_.clear();
}

ZtTaggedBlock::~ZtTaggedBlock()
{
}

ZtTaggedBlock& ZtTaggedBlock::operator=(const ZtTaggedBlock& other)
{
    if (this != &other) {
        ++nameChanges;
        name_ = other.name_;
        value_ = other.value_;
        std::vector<ZtTaggedBlock> copy(other.children_);   // other may lie below this node
        children_.swap(copy);
        childrenReplaced();
    }
    return *this;
}

ZtTaggedBlock& ZtTaggedBlock::operator=(ZtTaggedBlock&& other) noexcept
{
    if (this != &other) {
        ++nameChanges;
        name_ = other.name_;
        value_ = other.value_;
        std::vector<ZtTaggedBlock> moved(std::move(other.children_));
        other.children_.clear();
        children_.swap(moved);
        index_ = std::move(other.index_);   // the children came in their order
    }
    return *this;
}

void ZtTaggedBlock::setName(const ZtStr& name)
{
    if (name_ != name)
        ++nameChanges;
    name_ = name;
}

void ZtTaggedBlock::clear()
{
    value_ = ZtStr();
    children_.clear();
    childrenReplaced();
}

bool ZtTaggedBlock::operator==(const ZtTaggedBlock& other) const
{
    if (this == &other)
        return true;
    if (name_ != other.name_ || value_ != other.value_ || children_.size() != other.children_.size())
        return false;
    for (size_t i = 0; i < children_.size(); ++i)
        if (!(children_[i] == other.children_[i]))
            return false;
    return true;
}

const ZtTaggedBlock::ChildIndex* ZtTaggedBlock::childIndex() const
{
    if (children_.size() < IndexedChildren) {
        index_.reset();
        return nullptr;
    }
    if (index_ && index_->builtAt == nameChanges)
        return index_.get();
    index_.reset(new ChildIndex(children_, nameChanges));
    return index_.get();
}

ZtTaggedBlock* ZtTaggedBlock::findChild(const ZtStr& name, int occurrence)
{
    if (const ChildIndex* index = childIndex()) {
        const std::vector<size_t>* at = index->serials.find(name);
        if (!at || occurrence < 0 || static_cast<size_t>(occurrence) >= at->size())
            return nullptr;
        return &children_[index->position((*at)[static_cast<size_t>(occurrence)])];
    }
    for (ZtTaggedBlock& child : children_)
        if (child.name_ == name && occurrence-- == 0)
            return &child;
    return nullptr;
}

int ZtTaggedBlock::countChildren(const ZtStr& name) const
{
    if (const ChildIndex* index = childIndex()) {
        const std::vector<size_t>* at = index->serials.find(name);
        return at ? static_cast<int>(at->size()) : 0;
    }
    int n = 0;
    for (const ZtTaggedBlock& child : children_)
        if (child.name_ == name)
            ++n;
    return n;
}

void ZtTaggedBlock::appendChild(ZtTaggedBlock&& child)
{
    children_.push_back(std::move(child));
    if (!index_)
        return;
    if (index_->builtAt != nameChanges || index_->full())
        index_.reset();   // built again at the next look-up
    else
        index_->serials.at(children_.back().name_).push_back(index_->nextSerial++);
}

void ZtTaggedBlock::childrenReplaced()
{
    index_.reset();
}

void ZtTaggedBlock::eraseChild(size_t position)
{
    if (index_ && index_->builtAt == nameChanges) {
        // The child's serial among those of its name, whose positions ascend.
        const ZtStr& name = children_[position].name_;
        std::vector<size_t>* at = index_->serials.find(name);
        size_t lo = 0;
        size_t hi = at ? at->size() : 0;
        while (lo < hi) {
            const size_t mid = lo + (hi - lo) / 2;
            if (index_->position((*at)[mid]) < position)
                lo = mid + 1;
            else
                hi = mid;
        }
        if (at && lo < at->size() && index_->position((*at)[lo]) == position) {
            index_->markGone((*at)[lo]);
            at->erase(at->begin() + static_cast<long>(lo));
            if (at->empty())
                index_->serials.erase(name);
        } else {
            index_.reset();
        }
    } else {
        index_.reset();
    }
    // The children that move up are assigned over each other: no name changes behind a
    // parent's back.
    const unsigned long long changes = nameChanges;
    children_.erase(children_.begin() + static_cast<long>(position));
    nameChanges = changes;
}

ZtTaggedBlock* ZtTaggedBlock::find(const ZtStr& path)
{
    ZtTaggedBlock* node = this;
    bool any = false;
    bool found = forEachComponent(path, [&](const ZtStr& name, int occurrence) {
        any = true;
        node = node->findChild(name, occurrence);
        return node != nullptr;
    });
    return found && any ? node : nullptr;
}

const ZtTaggedBlock* ZtTaggedBlock::find(const ZtStr& path) const
{
    return const_cast<ZtTaggedBlock*>(this)->find(path);
}

ZtTaggedBlock* ZtTaggedBlock::ensure(const ZtStr& path)
{
    ZtTaggedBlock* node = this;
    int depth = 0;
    int created = 0;
    forEachComponent(path, [&](const ZtStr& name, int occurrence) {
        ++depth;
        ZtTaggedBlock* child = node->findChild(name, occurrence);
        if (!child) {
            // A path read from a file must not build a tree that the reader cannot take back.
            if (depth > MaxReadDepth) {
                ZtError("Tag path '%s' is nested too deeply (more than %d levels).", path.chars(),
                        static_cast<int>(MaxReadDepth));
                node = nullptr;
                return false;
            }
            int have = node->countChildren(name);
            // Occurrence numbers read from a file must not decide an unbounded allocation:
            // the new nodes of every component of the path count together.
            int needed = occurrence + 1 - have;
            if (needed > kMaxCreatedOccurrences - created) {
                ZtError("Occurrence %d of tag '%s' is out of range.", occurrence + 1, name.chars());
                node = nullptr;
                return false;
            }
            created += needed;
            for (; have <= occurrence; ++have)
                node->appendChild(ZtTaggedBlock(name));
            child = &node->children_.back();
        }
        node = child;
        return true;
    });
    return node;
}

ZtTaggedBlock* ZtTaggedBlock::add(const ZtStr& path)
{
    ZtStr parentPath = ZtTaggedPathParent(path);
    ZtTaggedBlock* parent = parentPath.length() == 0 ? this : ensure(parentPath);
    if (!parent)
        return nullptr;
    parent->appendChild(ZtTaggedBlock(lastComponent(path)));
    return &parent->children_.back();
}

int ZtTaggedBlock::count(const ZtStr& path) const
{
    if (path.length() == 0)
        return 0;
    ZtStr parentPath = ZtTaggedPathParent(path);
    const ZtTaggedBlock* parent = parentPath.length() == 0 ? this : find(parentPath);
    if (!parent)
        return 0;
    return parent->countChildren(lastComponent(path));
}

void ZtTaggedBlock::setValue(const ZtStr& path, const ZtStr& value)
{
    ZtTaggedBlock* node = ensure(path);
    if (!node || node->value_ == value)
        return;
    if (!value.isNull() && value.length() > 0) {
        node->value_ = value;
        node->children_.clear();
        node->childrenReplaced();
    } else {
        remove(path);
    }
}

void ZtTaggedBlock::setValueFormat(const ZtStr& path, const char* format, ...)
{
    ZtStr text;
    va_list args;
    va_start(args, format);
    text.formatV(format, args);
    va_end(args);
    setValue(path, text);
}

void ZtTaggedBlock::setBlock(const ZtStr& path, const ZtTaggedBlock& other)
{
    if (!other.value_.isNull()) {
        setValue(path, other.value_);
        return;
    }
    std::vector<ZtTaggedBlock> copy(other.children_);   // other may lie inside this tree
    ZtTaggedBlock* node = ensure(path);
    if (!node)
        return;
    node->value_ = ZtStr();
    node->children_.swap(copy);
    node->childrenReplaced();
}

void ZtTaggedBlock::remove(const ZtStr& path)
{
    ZtStr parentPath = ZtTaggedPathParent(path);
    ZtTaggedBlock* parent = parentPath.length() == 0 ? this : find(parentPath);
    if (!parent)
        return;
    int occurrence;
    ZtTaggedBlock* child = nullptr;
    forEachComponent(lastComponent(path), [&](const ZtStr& name, int occ) {
        occurrence = occ;
        child = parent->findChild(name, occurrence);
        return false;
    });
    if (!child)
        return;
    parent->removeChild(child);
    if (parent != this && parent->children_.empty())
        remove(parentPath);
}

void ZtTaggedBlock::removeChild(ZtTaggedBlock*& child)
{
    if (children_.empty())
        return;
    const uintptr_t first = reinterpret_cast<uintptr_t>(children_.data());
    const uintptr_t at = reinterpret_cast<uintptr_t>(child);
    if (at < first || (at - first) % sizeof(ZtTaggedBlock) != 0)
        return;
    const size_t position = (at - first) / sizeof(ZtTaggedBlock);
    if (position >= children_.size())
        return;
    eraseChild(position);
    child = nullptr;
}

void ZtTaggedBlock::read(std::istream& in)
{
    readLevel(in, 0);
}

void ZtTaggedBlock::readLevel(std::istream& in, int depth)
{
    for (;;) {
        ZtStr tag;
        ZtStr value;
        bool isValue = false;
        if (!ZtReadTaggedEntry(in, tag, value, &isValue, ZtGlobalStatus()))
            return;
        if (in.eof() || in.bad())
            return;
        if (value.isNull() || value.length() == 0)
            continue;
        if (isValue) {
            ZtTaggedBlock node(tag);
            node.value_ = value;
            appendChild(std::move(node));
            continue;
        }
        if (depth >= MaxReadDepth) {
            ZtError("Block '%s' is nested too deeply (more than %d levels).", tag.chars(),
                    static_cast<int>(MaxReadDepth));
            continue;
        }
        ZtTaggedBlock node(tag);
        ZtISStream body(value.chars());
        ZtShapedTextScope bodyShape(body.rdbuf(), value.chars());
        node.readLevel(body, depth + 1);
        if (!node.children_.empty())
            appendChild(std::move(node));
    }
}

void ZtTaggedBlock::write(std::ostream& out, const ZtStr* indentation) const
{
    ZtTaggedBlockWriter writer(out, indentation ? indentation->length() / 2 : 0);
    writeChildrenTo(writer);
}

void ZtTaggedBlock::writeSelf(std::ostream& out, const ZtStr* indentation) const
{
    ZtTaggedBlockWriter writer(out, indentation ? indentation->length() / 2 : 0);
    writeTo(writer);
}

void ZtTaggedBlock::writeTo(ZtTaggedBlockWriter& writer) const
{
    if (value_.isNull()) {
        writer.openBlock(name_);
        writeChildrenTo(writer);
        writer.closeBlock();
        return;
    }
    if (value_.length() > 0 && value_.chars()[value_.length() - 1] == '\\') {
        // A blank keeps the reader from taking the backslash for a continuation.
        ZtStr padded = value_ + " ";
        writer.writeEntry(name_, padded.chars());
    } else {
        writer.writeEntry(name_, value_.chars());
    }
}

void ZtTaggedBlock::writeChildrenTo(ZtTaggedBlockWriter& writer) const
{
    for (const ZtTaggedBlock& child : children_)
        child.writeTo(writer);
}

ZtEntryResult ZtNextEntry(std::istream& in, ZtStr& tag, ZtStr& value, bool& isValue,
                          ZtStatusChain& status)
{
    tag = ZtStr();
    value = ZtStr();
    isValue = false;
    if (!ZtReadTaggedEntry(in, tag, value, &isValue, status))
        return ZtEntryResult::Malformed;
    return tag.isNull() ? ZtEntryResult::End : ZtEntryResult::Entry;
}

ZtEntryResult ZtNextEntry(std::istream& in, ZtStr& tag, ZtStr& value, bool& isValue)
{
    return ZtNextEntry(in, tag, value, isValue, ZtGlobalStatus());
}
