/*
 * Keeps a bounded stack of print callbacks with their data for crash reports, and holds several
 * tests on names and words. The stack checks its state before touching an entry and ends the
 * process through fatal on misuse. The suffix finder folds each added name into one running suffix
 * with shortenCommonSuffix, and result turns that state into an answer. The ZtStr members at the
 * end forward to the free functions of the same name.
 */
#include "ZtDiagnostics.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ostream>

#include "ZtCharClass.h"
#include "ZtSignal.h"
#include "ZtStatus.h"
#include "ZtSystemEnv.h"

// Keeps "no common end" apart from the empty suffix, which means that no name has been taken yet.
// With an empty string for both, the next name after a mismatch would start the search afresh.
const char* const ZtNoMatchMarker = "!N_o-M_a_T_c_H!";

// ---------------------------------------------------------------------------------------
// ZtCrashInfoStack

void ZtCrashInfoStack::push(PrintInfoFn printInfo, const void* arg)
{
    if (count_ >= capacity)
        fatal("overflow");
    entries_[count_].print_on_fn = &ZtCrashInfoStack::_printEntryOn;
    entries_[count_].print_info_on_fn_ptr = printInfo;
    entries_[count_].arg_ptr = arg;
    ++count_;
}

void ZtCrashInfoStack::pop()
{
    if (count_ == 0)
        fatal("underflow");
    --count_;
}

void ZtCrashInfoStack::printOn(std::ostream& out) const
{
    // Checked before the loop so that a damaged count cannot lead it past the end of entries_.
    if (count_ > capacity)
        fatal("printOn: invalid stack size");
    for (uint32_t i = 0; i < count_; ++i) {
        if (!entries_[i].print_on_fn)
            fatal("printOn: invalid print_on_fn");
        entries_[i].print_on_fn(&entries_[i], out);
    }
}

void ZtCrashInfoStack::_printEntryOn(const Entry* entry, std::ostream& out)
{
    if (!entry->print_info_on_fn_ptr)
        fatal("invalid print_info_on_fn_ptr");
    if (!entry->arg_ptr)
        fatal("_printEntryOn: invalid arg_ptr");
    entry->print_info_on_fn_ptr(entry->arg_ptr, out);
}

void ZtCrashInfoStack::fatal(const char* message)
{
    ZtWriteStderr(message);
    ZtWriteStderr("ZtCrashInfoStack: ");
    ZtWriteStderr(message);
    ZtWriteStderr("\n");
    // Callers rely on this not returning: their checks have no return of their own after calling
    // fatal.
    std::abort();
}

// ---------------------------------------------------------------------------------------
// Names

bool isValidBodyName(const ZtStr& name, ZtStatusChain& status)
{
    for (const char* p = name.chars(); *p; ++p) {
        int c = static_cast<unsigned char>(*p);
        // A space is neither alphanumeric nor punctuation, so "left arm" is refused while
        // "left_arm" passes.
        if (!ZtIsLocaleAlnum(static_cast<char>(c)) && !ZtIsLocalePunct(static_cast<char>(c))) {
            status.error("Body name \"%s\" has invalid characters.", name.chars());
            return false;
        }
    }
    return true;
}

void shortenCommonSuffix(const ZtStr& name, ZtStr& suffix)
{
    if (suffix.length() == 0) {
        suffix = name;
        return;
    }
    if (suffix == ZtNoMatchMarker)
        return;
    int nameLength = name.length();
    if (nameLength == 0) {
        suffix = ZtNoMatchMarker;
        return;
    }
    int suffixLength = suffix.length();
    const char* a = name.chars();
    const char* b = suffix.chars();
    int shared = 0;
    // Counts equal characters from the last one backwards. For "left_arm" against "right_arm" it
    // stops at 5, and the running suffix becomes "t_arm".
    while (shared < nameLength && shared < suffixLength &&
           a[nameLength - 1 - shared] == b[suffixLength - 1 - shared])
        ++shared;
    if (shared == 0)
        suffix = ZtNoMatchMarker;
    else if (shared < suffixLength)
        suffix = suffix.right(shared);
}

void ZtCommonSuffixFinder::add(const ZtStr& name)
{
    shortenCommonSuffix(name, suffix_);
    ++count_;
}

ZtStr ZtCommonSuffixFinder::result() const
{
    // After a single name the running suffix is that whole name, which is not yet a shared end.
    if (count_ < 2 || suffix_ == ZtNoMatchMarker)
        return ZtStr("");
    return suffix_;
}

bool isSwitchWord(const ZtStr& word)
{
    if (word.length() == 0 || word.chars()[0] != '-')
        return false;
    float value;
    return !word.toFloat(&value, false);
}

int ZtCompareLocale(const ZtStr* a, const ZtStr* b)
{
    return ZtCompareLocale(a->chars(), b->chars());
}

// ZtStr member forms.

bool ZtStr::isValidBodyName(ZtStatusChain& status) const
{
    // The leading :: is needed: inside the class the plain name would find this member instead of
    // the free function.
    return ::isValidBodyName(*this, status);
}

void ZtStr::shortenCommonSuffix(ZtStr& suffix) const
{
    ::shortenCommonSuffix(*this, suffix);
}

bool ZtStr::isSwitchWord() const
{
    return ::isSwitchWord(*this);
}
