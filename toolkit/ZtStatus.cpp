/*
 * Keeps error and warning messages in linked chains, newest first, and prints them. A formatting
 * call passes its arguments through formatted, which shortens long quoted texts and formats into a
 * fixed buffer; push then puts the new message on top. Detail and context lines instead change the
 * message already on top. Reporting prints the newest message with its older ones and then empties
 * the chain. The free functions, the default mark, ZtOwnMessages and the cancel check share the
 * one chain behind ZtGlobalStatus, so the order of their calls decides which message is the
 * newest.
 */
#include "ZtStatus.h"

#include <utility>
#include <vector>

#include <cctype>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "ZtCharClass.h"
#include "ZtSStream.h"
#include "ZtStreamNumber.h"

namespace {

const int kFormatBufferSize = 1024;
// Wrapping happens before the continuation indent is added, so a wrapped line of a warning can
// reach 70 + 9 = 79 columns.
const int kWrapWidth = 70;
const int kWrapTab = 8;

// The same number is written out in the "%.200s..." that cutLongQuotes emits, so the two have to
// change together.
const size_t kQuoteLimit = 200;

// A conversion's width or precision: "*" takes an int argument, then any digits.
void skipCount(const char*& p, va_list* walk)
{
    // A "*" uses up an int argument of its own. Leaving it unread would shift the walk, and the
    // next va_arg would read the wrong argument. The list comes by pointer so that the caller's
    // position moves along.
    if (*p == '*') {
        (void)va_arg(*walk, int);
        ++p;
    }
    while (ZtIsDigitByte(static_cast<unsigned char>(*p)))
        ++p;
}

// The format with every "%s" whose text is longer than the quote limit turned into
// "%.200s..."; empty when no text is that long. Walks the arguments by their conversions.
std::string cutLongQuotes(const char* format, va_list args)
{
    // The walk uses a copy because formatted hands the original args on to the real formatting
    // afterwards; reading from args here would spoil that call.
    va_list walk;
    va_copy(walk, args);
    std::string out;
    bool changed = false;
    const char* p = format;
    while (*p) {
        if (*p != '%') {
            out += *p++;
            continue;
        }
        const char* start = p++;
        // "%%" takes no argument, so it is copied before any conversion parsing.
        if (*p == '%') {
            out += "%%";
            ++p;
            continue;
        }
        while (*p && std::strchr("-+ #0'", *p))
            ++p;
        skipCount(p, &walk);
        bool precision = false;
        if (*p == '.') {
            precision = true;
            ++p;
            skipCount(p, &walk);
        }
        // The count of 'l' is kept apart from the other size letters, since "l" and "ll" name
        // different argument types.
        int longs = 0;
        char size = 0;
        while (*p && std::strchr("hlLqjzt", *p)) {
            if (*p == 'l')
                ++longs;
            else
                size = *p;
            ++p;
        }
        const char conversion = *p;
        if (!conversion) {
            out.append(start, p);
            break;
        }
        ++p;
        // Each argument must be read with the type it was passed as, or the ones after it are
        // misread. The sizes "h" and "hh" fall through to int, because char and short are promoted
        // to int in a variable argument list.
        switch (conversion) {
        case 'd': case 'i': case 'u': case 'o': case 'x': case 'X': case 'c':
            if (longs >= 2 || size == 'q' || size == 'L')
                (void)va_arg(walk, long long);
            else if (longs == 1)
                (void)va_arg(walk, long);
            else if (size == 'z')
                (void)va_arg(walk, size_t);
            else if (size == 'j')
                (void)va_arg(walk, intmax_t);
            else if (size == 't')
                (void)va_arg(walk, ptrdiff_t);
            else
                (void)va_arg(walk, int);
            break;
        case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A':
            if (size == 'L')
                (void)va_arg(walk, long double);
            else
                (void)va_arg(walk, double);
            break;
        case 's': {
            const char* text = va_arg(walk, const char*);
            // A precision given in the format already bounds the text and is respected; a null
            // pointer is not measured. For "%s: %s" with texts of 5 and 300 bytes the result is
            // "%s: %.200s...". Flags and width of a shortened conversion are dropped.
            if (!precision && text && std::strlen(text) > kQuoteLimit) {
                out += "%.200s...";
                changed = true;
                // Goes on with the outer loop and so skips the append below, which would add the
                // original conversion a second time.
                continue;
            }
            break;
        }
        default:   // 'p', 'n'
            (void)va_arg(walk, void*);
            break;
        }
        out.append(start, p);
    }
    va_end(walk);
    return changed ? out : std::string();
}

ZtStr formatted(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

ZtStr formatted(const char* format, va_list args)
{
    char buffer[kFormatBufferSize];
    const std::string cut = cutLongQuotes(format, args);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // An empty cut means that nothing was shortened, so the caller's own format is used.
    ZtClassicFormatV(buffer, sizeof buffer, cut.empty() ? format : cut.c_str(), args);   // '.' always
#pragma GCC diagnostic pop
    return ZtStr(buffer);
}

}  // namespace

ZtStr ZtMessageQuote(const ZtStr& text)
{
    // A null text comes back null rather than as an empty string.
    if (text.isNull() || static_cast<size_t>(text.length()) <= kQuoteLimit)
        return text;
    return ZtStr(std::string(text.chars(), kQuoteLimit).c_str()) + "...";
}

namespace {

// Building a std::string with the explicit length keeps zero bytes inside the text; null becomes
// empty.
std::string textOf(const ZtStr& text)
{
    return text.isNull() ? std::string() : std::string(text.chars(), text.length());
}

// The line feed is added even when a part is empty: joining an empty text and "x" gives a line
// feed followed by "x".
ZtStr joinLines(const std::string& first, const std::string& second)
{
    std::string joined = first + "\n" + second;
    return ZtStr(joined.c_str(), static_cast<int>(joined.size()));
}

ZtCancelHook cancelHook = nullptr;
void* cancelUserValue = nullptr;

}  // namespace

// ---------------------------------------------------------------------------------------
// ZtStatus

ZtStatus::ZtStatus() : severity_(0), text_(), older_(nullptr) {}

ZtStatus::ZtStatus(int severity, const ZtStr& text, ZtStatus* older)
    : severity_(static_cast<unsigned char>(severity)), text_(text), older_(older)
{
}

ZtStatus::ZtStatus(const ZtStatus& other)
    : severity_(other.severity_), text_(other.text_), older_(copyList(other.older_))
{
}

ZtStatus& ZtStatus::operator=(const ZtStatus& other)
{
    if (this == &other)
        return *this;
    // Copy first: other may be one of this message's own older messages.
    ZtStatus* older = copyList(other.older_);
    ZtStr text = other.text_;
    unsigned char severity = other.severity_;
    deleteList(older_);
    older_ = older;
    text_ = text;
    severity_ = severity;
    return *this;
}

ZtStatus::~ZtStatus()
{
    deleteList(older_);
}

// link points at the pointer to be filled next, first head and then the older_ of the newest copy.
// The order is therefore kept without a special case for the first node, and a null list gives
// null.
ZtStatus* ZtStatus::copyList(const ZtStatus* from)
{
    ZtStatus* head = nullptr;
    ZtStatus** link = &head;
    for (; from; from = from->older_) {
        *link = new ZtStatus(from->severity_, from->text_, nullptr);
        link = &(*link)->older_;
    }
    return head;
}

void ZtStatus::deleteList(ZtStatus* list)
{
    // Unlinked one at a time so that a long chain never recurses.
    while (list) {
        // The destructor of a node deletes whatever older_ still points at, so the rest is saved
        // in next and the link cut before the delete.
        ZtStatus* next = list->older_;
        list->older_ = nullptr;
        delete list;
        list = next;
    }
}

void ZtStatus::appendLine(const ZtStr& line)
{
    text_ = joinLines(textOf(text_), textOf(line));
}

void ZtStatus::prependLine(const ZtStr& line)
{
    text_ = joinLines(textOf(line), textOf(text_));
}

// ---------------------------------------------------------------------------------------
// ZtStatusChain

ZtStatusChain::ZtStatusChain() : newest_(nullptr), errorsAdded_(0) {}

ZtStatusChain::ZtStatusChain(const ZtStatusChain& other)
    : newest_(ZtStatus::copyList(other.newest_)), errorsAdded_(other.errorsAdded_) {}

ZtStatusChain& ZtStatusChain::operator=(const ZtStatusChain& other)
{
    if (this != &other) {
        ZtStatus* copy = ZtStatus::copyList(other.newest_);
        clear();
        newest_ = copy;
    }
    return *this;
}

ZtStatusChain::~ZtStatusChain()
{
    clear();
}

void ZtStatusChain::clear()
{
    ZtStatus::deleteList(newest_);
    newest_ = nullptr;
}

bool ZtStatusChain::isWarning() const
{
    return newest_ && newest_->isWarning();
}

void ZtStatusChain::push(int severity, const ZtStr& text)
{
    // The previous newest message becomes the older part of the new one, which from then on owns
    // it.
    newest_ = new ZtStatus(severity, text, newest_);
    // Warnings are not counted, so a ZtStatusMark does not take one for a failure.
    if (severity == 0)
        ++errorsAdded_;
}

// The mark keeps a reference to the chain and compares counts later, so the chain has to outlive
// it.
ZtStatusMark::ZtStatusMark(const ZtStatusChain& chain) : chain_(chain), start_(chain.errorsAdded()) {}

ZtStatusMark::ZtStatusMark() : ZtStatusMark(ZtGlobalStatus()) {}

// The deep copy in the initializer must come before the clear, which deletes the global messages.
ZtOwnMessages::ZtOwnMessages() : saved_(ZtGlobalStatus())
{
    ZtGlobalStatus().clear();
}

ZtOwnMessages::~ZtOwnMessages()
{
    // Re-add the save's messages, oldest first, on top of the older ones.
    std::vector<std::pair<bool, ZtStr>> mine;
    // Severity and text are copied out because the assignment below deletes these messages. The
    // walk runs newest first: with B added before C it collects C, B, and the reversed loop pushes
    // B and then C, so C ends on top again.
    for (const ZtStatus* s = ZtGlobalStatus().latest(); s; s = s->older())
        mine.push_back(std::make_pair(s->isError(), s->message()));
    ZtGlobalStatus() = saved_;
    for (auto m = mine.rbegin(); m != mine.rend(); ++m) {
        if (m->first)
            ZtGlobalStatus().error(m->second);
        else
            ZtGlobalStatus().warning(m->second);
    }
}

void ZtStatusChain::error(const ZtStr& text)
{
    push(0, text);
}

void ZtStatusChain::error(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    push(0, formatted(format, args));
    va_end(args);
}

void ZtStatusChain::addError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    push(0, formatted(format, args));
    va_end(args);
}

void ZtStatusChain::warning(const ZtStr& text)
{
    push(1, text);
}

void ZtStatusChain::warning(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    push(1, formatted(format, args));
    va_end(args);
}

void ZtStatusChain::addWarning(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    push(1, formatted(format, args));
    va_end(args);
}

void ZtStatusChain::addDetail(const char* format, ...)
{
    if (!newest_)
        return;
    va_list args;
    va_start(args, format);
    newest_->appendLine(formatted(format, args));
    va_end(args);
}

void ZtStatusChain::addContext(const char* format, ...)
{
    if (!newest_)
        return;
    va_list args;
    va_start(args, format);
    newest_->prependLine(formatted(format, args));
    va_end(args);
}

bool ZtStatusChain::report(std::ostream& out)
{
    if (!newest_)
        return false;
    // The severity is read before clear deletes the message it belongs to.
    bool isError = newest_->isError();
    ZtPrintStatus(out, *newest_, isError ? "ERROR: " : "WARNING: ", 0);
    clear();
    return isError;
}

bool ZtStatusChain::report()
{
    return report(std::cerr);
}

// ---------------------------------------------------------------------------------------
// Printing

namespace {

// The text as printed: wrapped (form 0) or as stored, each line feed followed by the
// continuation indent.
std::string printedForm(const ZtStr& text, int form, int indent)
{
    std::string stored;
    if (!text.isNull())
        stored = textOf(form == 0 ? text.wordWrapped(kWrapWidth, kWrapTab) : text);
    std::string printed;
    printed.reserve(stored.size());
    for (char c : stored) {
        printed += c;
        if (c == '\n')
            printed.append(static_cast<size_t>(indent), ' ');
    }
    return printed;
}

}  // namespace

void ZtPrintStatus(std::ostream& out, const ZtStatus& status, const char* prefix, int form)
{
    // The indent for continuation lines follows the severity, while the blanks before older
    // messages follow the prefix passed in. With "ERROR: " both are 7 wide.
    int indent = status.isError() ? 7 : 9;
    std::string blanks(std::strlen(prefix), ' ');
    out << "\n\n" << prefix << printedForm(status.message(), form, indent) << '\n';
    for (const ZtStatus* older = status.older(); older; older = older->older())
        out << blanks << printedForm(older->message(), form, indent) << '\n';
    out << '\n';
    out.flush();
}

void ZtPrintStatus(std::ostream& out, const ZtStatus& status, int form)
{
    ZtPrintStatus(out, status, status.isError() ? "ERROR: " : "WARNING: ", form);
}

ZtStr ZtStatusText(const ZtStatus& status)
{
    ZtOSStream out;
    ZtPrintStatus(out, status, 0);
    return ZtStr(out.text());
}

// ---------------------------------------------------------------------------------------
// The global chain

ZtStatusChain& ZtGlobalStatus()
{
    // Created at the first call, so code that runs during static initialization can already record
    // messages.
    static ZtStatusChain chain;
    return chain;
}

void ZtError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ZtGlobalStatus().error(formatted(format, args));
    va_end(args);
}

void ZtError(const ZtStr& text)
{
    ZtGlobalStatus().error(text);
}

void ZtWarning(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ZtGlobalStatus().warning(formatted(format, args));
    va_end(args);
}

void ZtWarning(const ZtStr& text)
{
    ZtGlobalStatus().warning(text);
}

bool ZtLastStatusIsError()
{
    const ZtStatus* newest = ZtGlobalStatus().latest();
    return newest && newest->isError();
}

bool ZtReportErrors()
{
    return ZtGlobalStatus().report(std::cerr);
}

bool ZtReportError(const char* format, ...)
{
    // The context is added on top of an error only. A chain whose newest message is a warning is
    // reported as it stands, and an empty one prints nothing.
    if (ZtLastStatusIsError()) {
        va_list args;
        va_start(args, format);
        ZtGlobalStatus().error(formatted(format, args));
        va_end(args);
    }
    return ZtReportErrors();
}

void ZtSetCancelHook(ZtCancelHook hook, void* userValue)
{
    // The user value is handed to the hook unchanged at each check, so what it points at must stay
    // valid while the hook is set. A null hook switches the check off.
    cancelHook = hook;
    cancelUserValue = userValue;
}

bool ZtCheckCanceled()
{
    if (!cancelHook)
        return false;
    // The hook is asked anew at each call, and each true answer adds another "Canceled." error.
    if (!cancelHook(cancelUserValue))
        return false;
    ZtError("Canceled.");
    return true;
}
