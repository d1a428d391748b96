// Status messages and the status chain.
//
// Failing steps record an error in a chain (usually the global one); the caller tests
// whether the newest message is an error, may add its own context and gives up. Warnings
// are messages too and never stop work. A report prints the chain newest first and
// empties it.
#ifndef ZTSTATUS_H
#define ZTSTATUS_H

#include <iosfwd>

#include "ZtStr.h"

// One message: severity (0 error, 1 warning), text (may hold line feeds) and the next
// older message, which it owns together with everything older still.
class ZtStatus
{
public:
    ZtStatus();                                          // an error, null text, no older
    ZtStatus(int severity, const ZtStr& text, ZtStatus* older);  // takes ownership of older
    ZtStatus(const ZtStatus& other);                     // deep copy of the older part too
    ZtStatus& operator=(const ZtStatus& other);
    ~ZtStatus();                                         // deletes every older message

    bool isError() const { return severity_ == 0; }
    bool isWarning() const { return severity_ == 1; }
    void setWarning() { severity_ = 1; }
    void setError() { severity_ = 0; }

    ZtStr message() const { return text_; }
    ZtStatus* older() const { return older_; }
    bool hasOlder() const { return older_ != nullptr; }

    void setMessage(const ZtStr& text) { text_ = text; }   // severity and older kept
    void appendLine(const ZtStr& line);   // text, line feed, line
    void prependLine(const ZtStr& line);  // line, line feed, text

private:
    friend class ZtStatusChain;
    static ZtStatus* copyList(const ZtStatus* from);  // copies from and everything older
    static void deleteList(ZtStatus* list);            // deletes list and everything older

    unsigned char severity_;
    ZtStr text_;
    ZtStatus* older_;
};

// A chain of messages, newest first. Owns its messages; copies are deep.
// The formatting members format into a 1024-byte buffer: at most 1023 characters,
// longer text is cut without notice. A text that is not a format (a file's line, a
// path) goes through the ZtStr forms.
class ZtStatusChain
{
public:
    ZtStatusChain();
    ZtStatusChain(const ZtStatusChain& other);
    ZtStatusChain& operator=(const ZtStatusChain& other);
    ~ZtStatusChain();

    void clear();

    ZtStatus* latest() const { return newest_; }   // null when empty
    bool hasMessages() const { return newest_ != nullptr; }
    bool isWarning() const;                         // the newest exists and is a warning
    bool lastIsError() const { return newest_ && newest_->isError(); }

    // How many errors were ever added to this chain; clearing, reporting and assignment
    // leave it alone, so ZtStatusMark can tell whether a step added one.
    unsigned long errorsAdded() const { return errorsAdded_; }

    void error(const ZtStr& text);
    void error(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void addError(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void warning(const ZtStr& text);
    void warning(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void addWarning(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Both need a newest message (use them right after adding one); on an empty chain
    // they do nothing.
    void addDetail(const char* format, ...) __attribute__((format(printf, 2, 3)));   // append a line
    void addContext(const char* format, ...) __attribute__((format(printf, 2, 3)));  // prepend a line

    // Print the chain ("ERROR: " or "WARNING: " by the newest message) and delete every
    // message. True when the newest was an error; an empty chain prints nothing, false.
    bool report(std::ostream& out);
    bool report();   // to the standard error stream

private:
    void push(int severity, const ZtStr& text);

    ZtStatus* newest_;
    unsigned long errorsAdded_;
};

// Marks a step's start: failed() answers whether an error was added to the chain since,
// whatever happened to be newest before. Made on the stack around one step, only where the
// messages that step itself added are meant (a clearing or demotion after a failed step
// acts on those alone). Whether to go on is decided by the newest message
// (ZtLastStatusIsError, lastIsError), which an error left there before also makes true.
class ZtStatusMark
{
public:
    explicit ZtStatusMark(const ZtStatusChain& chain);
    ZtStatusMark();                                  // on the global chain
    bool failed() const { return chain_.errorsAdded() != start_; }
    void reset() { start_ = chain_.errorsAdded(); }  // a new step starts here

private:
    const ZtStatusChain& chain_;
    unsigned long start_;
};

// Sets the global chain aside (and empties it) while the object lives; on destruction the
// older messages come back with the newer ones on top. Only where the chain is to be saved,
// emptied and restored around a step: inside, an error pending before is out of sight and
// stops nothing. To judge a step by its own messages, use a mark.
class ZtOwnMessages
{
public:
    ZtOwnMessages();
    ~ZtOwnMessages();
    ZtOwnMessages(const ZtOwnMessages&) = delete;
    ZtOwnMessages& operator=(const ZtOwnMessages&) = delete;

private:
    ZtStatusChain saved_;
};

// Print a message and all its older messages without clearing anything: two empty lines,
// the prefix and the newest text, every older text indented by the prefix's width, and a
// closing empty line; the stream is flushed. form 0 word-wraps each text at 70 columns
// (tab 8), form 1 prints it as stored. Continuation lines are indented by 7 blanks when
// the message is an error and 9 when it is a warning.
void ZtPrintStatus(std::ostream& out, const ZtStatus& status, const char* prefix, int form);
// The same with "ERROR: " or "WARNING: " chosen by the message's severity.
void ZtPrintStatus(std::ostream& out, const ZtStatus& status, int form);
// What ZtPrintStatus writes in form 0 with the severity's prefix, as a string.
ZtStr ZtStatusText(const ZtStatus& status);

// A piece of input for a message built as a string: the text, or its first 200 bytes
// followed by "..." when it is longer.
ZtStr ZtMessageQuote(const ZtStr& text);

// The one process-wide chain, empty at start-up.
ZtStatusChain& ZtGlobalStatus();

// The formatted forms of every chain quote a text ("%s") longer than 200 bytes as its
// first 200 bytes followed by "..."; a message is at most 1023 characters.
void ZtError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ZtError(const ZtStr& text);
void ZtWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ZtWarning(const ZtStr& text);

// The global chain is not empty and its newest message is an error, whichever step left
// it there: an error pending when a function starts counts as well.
bool ZtLastStatusIsError();
// Report the global chain to standard error and clear it; true when the newest was an error.
bool ZtReportErrors();
// When the newest global message is an error, first add the formatted context error;
// then report and clear as ZtReportErrors does.
bool ZtReportError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The cancel hook: asked with its user value whether the user wants to stop. None is set
// unless an embedding application installs one.
typedef bool (*ZtCancelHook)(void* userValue);
void ZtSetCancelHook(ZtCancelHook hook, void* userValue);
// False without a hook; otherwise asks the hook and, when it answers true, adds the error
// "Canceled." to the global chain and returns true.
bool ZtCheckCanceled();

#endif
