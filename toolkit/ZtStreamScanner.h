// Words, lines and numbers read over a stream's buffer (ZtStreamView), each exactly as the
// stream's own reading takes it.
//
// The "InView" steps look at the bytes the view holds and move nothing: they answer false
// where the view cannot tell (not scannable, or the token reaches the view's end), and the
// reader then reads that token from the stream. The other steps move the view past what they
// take and, where the token reaches the buffer's end, read it from the stream themselves,
// leaving the stream's state (eofbit, failbit, badbit) as that reading leaves it.
// White space is the "C" locale's (ZtIsSpaceByte) unless a step names another class.
#ifndef ZTSTREAMSCANNER_H
#define ZTSTREAMSCANNER_H

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>

#include "ZtStreamNumber.h"
#include "ZtStreamView.h"

// The bytes of a token: in the stream's buffer, or in the scanner's own text when the stream
// read it. Valid until the next step of the scanner or read of the stream.
struct ZtScanToken
{
    const char* first;
    const char* last;
    int stop;   // the byte that ended it (taken or not, as the step says), or EOF

    size_t size() const { return static_cast<size_t>(last - first); }
};

// One number as the stream's extraction takes it from [first, last) (white space already
// skipped); the overloads the scanner's number steps use.
inline ZtExtraction ZtScanNumber(const char* first, const char* last, double* value)
{
    return ZtExtractDouble(first, last, value);
}

inline ZtExtraction ZtScanNumber(const char* first, const char* last, int* value)
{
    return ZtExtractInt(first, last, value);
}

class ZtStreamScanner
{
public:
    explicit ZtStreamScanner(ZtStreamView& view) : view_(view), in_(view.stream()) {}

    ZtStreamScanner(const ZtStreamScanner&) = delete;
    ZtStreamScanner& operator=(const ZtStreamScanner&) = delete;

    ZtStreamView& view() { return view_; }
    std::istream& stream() { return in_; }

    // The white space of the current locale (ZtIsLocaleSpace) instead of the "C" locale's.
    enum SpaceClass { CSpace, LocaleSpace };

    // Moves the view past white space, filling it as peek() does: Found stops at a byte in
    // view, End at the end of the input (or a failed read), Unknown where the view holds
    // nothing more (or is not scannable).
    enum Skipped { Found, End, Unknown };
    Skipped skipSpace();

    // From the view's next byte (the view filled first when it holds nothing): the bytes up
    // to the first white space of the class, at most most of them; stop is the byte after
    // them. False when the view ends before either.
    bool wordInView(ZtScanToken& word, size_t most = SIZE_MAX, SpaceClass space = CSpace);
    // From first (within the view) to the next line feed, which the view holds; last is the
    // line feed, or the carriage return before it when dropReturn. False without one.
    bool lineInView(const char* first, ZtScanToken& line, bool dropReturn = false);

    // White space, then the bytes up to the next white space, and that one byte too (a word
    // that ends the input still counts). False without a word: the end of the input, or a
    // failed read (the stream is bad).
    bool word(ZtScanToken& word);
    // From the next byte up to one of stops (zero bytes never stop), that byte taken; stop
    // tells which. False when the input ends first (the bytes before are dropped).
    bool line(const char* stops, ZtScanToken& line);
    // White space up to and including a line feed. Taken: the line feed was taken; Other: a
    // byte that is not white space is next (not taken); AtEnd: the input ended before either.
    enum LineEnd { Taken, Other, AtEnd };
    LineEnd lineEnd();

    // White space, then one number as operator>> takes it. Read; Bad where the extraction
    // fails (failbit set, what it took taken); NoInput where the input ends (or a read fails)
    // before a number starts.
    enum NumberRead { Read, Bad, NoInput };
    NumberRead number(double* value);
    NumberRead number(int* value);

    // f() on the stream itself: the view handed back before and taken again after.
    template <class F>
    decltype(auto) byStream(F f)
    {
        view_.sync();
        struct Reload
        {
            ZtStreamView& view;
            ~Reload() { view.reload(); }
        } reload{view_};
        return f();
    }

private:
    template <class T> NumberRead readNumber(T* value);
    bool streamWord(ZtScanToken& word);
    bool streamLine(const char* stops, ZtScanToken& line);
    LineEnd streamLineEnd();
    template <class T> NumberRead streamNumber(T* value);

    ZtStreamView& view_;
    std::istream& in_;
    std::string text_;   // a token the stream read
};

#endif
