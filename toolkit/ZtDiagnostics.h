// The crash-info stack, body-name checks, common affixes of name sets, the switch-word
// test and the locale comparison of names.
#ifndef ZTDIAGNOSTICS_H
#define ZTDIAGNOSTICS_H

#include <cstdint>
#include <iosfwd>

#include "ZtStr.h"

class ZtStatusChain;

// What the program is doing around risky calls, so that a fatal report can say it.
// Kept as a function-local static object where it is pushed, and used through
// ZtCrashInfoPusher. Every misuse ends the process through fatal.
class ZtCrashInfoStack
{
public:
    typedef void (*PrintInfoFn)(const void* arg, std::ostream& out);
    struct Entry;
    typedef void (*PrintEntryFn)(const Entry* entry, std::ostream& out);
    struct Entry
    {
        PrintEntryFn print_on_fn;            // prints the entry
        PrintInfoFn print_info_on_fn_ptr;    // prints the entry's data
        const void* arg_ptr;                 // the data, not owned
    };
    enum { capacity = 10 };

    ZtCrashInfoStack() : count_(0) {}

    // "overflow" when capacity entries are already held.
    void push(PrintInfoFn printInfo, const void* arg);
    // "underflow" when there is no entry.
    void pop();
    // Each entry from the bottom through its print_on_fn.
    void printOn(std::ostream& out) const;
    unsigned count() const { return count_; }

    // Calls the entry's print-info function with its data.
    static void _printEntryOn(const Entry* entry, std::ostream& out);
    // Writes the message, "ZtCrashInfoStack: ", the message again and a line feed to
    // standard error, then aborts.
    [[noreturn]] static void fatal(const char* message);

private:
    uint32_t count_;
    Entry entries_[capacity];
};

// Pushes on construction and pops on every way out of the scope.
class ZtCrashInfoPusher
{
public:
    ZtCrashInfoPusher(ZtCrashInfoStack& stack, ZtCrashInfoStack::PrintInfoFn printInfo, const void* arg)
        : stack_(stack)
    {
        stack_.push(printInfo, arg);
    }
    ~ZtCrashInfoPusher() { stack_.pop(); }

private:
    ZtCrashInfoPusher(const ZtCrashInfoPusher&) = delete;
    ZtCrashInfoPusher& operator=(const ZtCrashInfoPusher&) = delete;

    ZtCrashInfoStack& stack_;
};

// True for an empty name and for one made only of characters that are alphanumeric or
// punctuation in the C library's current classification; otherwise the error
// "Body name \"<name>\" has invalid characters." on the chain and false.
bool isValidBodyName(const ZtStr& name, ZtStatusChain& status);

// The common end of the names added so far: "" until two names were added and when they
// share no end.
class ZtCommonSuffixFinder
{
public:
    ZtCommonSuffixFinder() : count_(0), suffix_("") {}
    void add(const ZtStr& name);
    ZtStr result() const;

private:
    int32_t count_;
    ZtStr suffix_;
};

// Stands for a common affix that has become empty while names are compared; the
// functions here never hand it to a caller.
extern const char* const ZtNoMatchMarker;   // "!N_o-M_a_T_c_H!"

// One step of a common-suffix search: the running suffix shrinks to the end it shares
// with name (an empty running suffix takes the name; no common end gives the marker).
void shortenCommonSuffix(const ZtStr& name, ZtStr& suffix);

// True for a word that begins with '-' and does not read as a finite number ("-x",
// "-"; not "-5" or "-1e3"); false for null and empty words.
bool isSwitchWord(const ZtStr& word);

// strcoll order of the two names after the process locale set-up (ZtEnsureLocale); the
// order in which directory listings sort names.
int ZtCompareLocale(const ZtStr* a, const ZtStr* b);

#endif
