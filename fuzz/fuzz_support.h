// Helpers shared by the fuzz targets: the input as text, the checks that stop a run, the
// save fixpoint of a document read from text and a scratch directory.
#ifndef FUZZ_SUPPORT_H
#define FUZZ_SUPPORT_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <ftw.h>
#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

#include "ZtStatus.h"

// The input as a string; it may hold zero bytes.
inline std::string fuzzText(const uint8_t* data, size_t size)
{
    return std::string(reinterpret_cast<const char*>(data), size);
}

// The input up to its first zero byte, as a zero-terminated reader sees it.
inline std::string fuzzCString(const uint8_t* data, size_t size)
{
    std::string text = fuzzText(data, size);
    return std::string(text.c_str());
}

// The text names "import" in any case: such inputs would open the paths they name.
inline bool fuzzMentionsImport(const std::string& text)
{
    std::string lower(text);
    for (char& c : lower)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return lower.find("import") != std::string::npos;
}

// Every input starts and ends with an empty global chain, so messages of one input
// never reach the next and the chain holds nothing between inputs.
class FuzzStatusScope
{
public:
    FuzzStatusScope() { ZtGlobalStatus().clear(); }
    ~FuzzStatusScope() { ZtGlobalStatus().clear(); }
    FuzzStatusScope(const FuzzStatusScope&) = delete;
    FuzzStatusScope& operator=(const FuzzStatusScope&) = delete;
};

// A broken invariant: both texts on standard error, then abort, which the fuzzer and the
// replay driver both count as a crash.
[[noreturn]] inline void fuzzFail(const char* what, const std::string& first,
                                  const std::string& second)
{
    fprintf(stderr, "FUZZ CHECK FAILED: %s\n--- first (%zu bytes)\n%s\n--- second (%zu bytes)\n%s\n---\n",
            what, first.size(), first.c_str(), second.size(), second.c_str());
    abort();
}

inline void fuzzCheck(bool condition, const char* what)
{
    if (!condition)
        fuzzFail(what, "", "");
}

inline void fuzzCheckEqual(const std::string& first, const std::string& second, const char* what)
{
    if (first != second)
        fuzzFail(what, first, second);
}

// What the save-fixpoint check reports for each of its failures.
struct FuzzFixpointTexts
{
    const char* invalid;       // the document the first read leaves is not valid
    const char* noReread;      // the saved text does not read again without an error
    const char* notFixpoint;   // the second save differs from the first
};

// The save fixpoint save(read(save(read(x)))) == save(read(x)) of a Document, read by
// read(document, stream) and saved by save(document) to a string: what the first read
// leaves must be valid and is saved, unchecked; when that read had no error and the
// document's checkWritableTexts() lets its texts through, the saved text must read again
// without an error and save the same.
template <class Document, class Read, class Save>
void fuzzSaveFixpoint(const uint8_t* data, size_t size, Read read, Save save,
                      const FuzzFixpointTexts& texts)
{
    Document first;
    {
        std::istringstream in(fuzzText(data, size));
        read(first, in);
    }
    fuzzCheck(first.isValid(), texts.invalid);
    const bool loaded = !ZtLastStatusIsError();
    ZtGlobalStatus().clear();
    std::string once = save(first);
    if (!loaded)
        return;
    const bool writable = first.checkWritableTexts();
    ZtGlobalStatus().clear();
    if (!writable)
        return;

    Document second;
    {
        std::istringstream in(once);
        read(second, in);
    }
    if (ZtLastStatusIsError())
        fuzzFail(texts.noReread, once, ZtStatusText(*ZtGlobalStatus().latest()).chars());
    std::string twice = save(second);
    fuzzCheckEqual(once, twice, texts.notFixpoint);
}

namespace fuzz_detail {

inline int removeEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return ::remove(path);
}

// The scratch directories made so far, removed with what they hold when the run ends.
inline std::vector<std::string>& scratchDirectories()
{
    static std::vector<std::string> directories;
    return directories;
}

inline void removeScratchDirectories()
{
    for (const std::string& d : scratchDirectories())
        ::nftw(d.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

}  // namespace fuzz_detail

// A private directory /tmp/<name>-XXXXXX made once per run and removed when the run ends;
// the run stops when none can be made.
inline std::string fuzzScratchDirectory(const char* name)
{
    std::string pattern = std::string("/tmp/") + name + "-XXXXXX";
    if (!mkdtemp(&pattern[0]))
        fuzzFail("no scratch directory", pattern, "");
    if (fuzz_detail::scratchDirectories().empty())
        atexit(fuzz_detail::removeScratchDirectories);
    fuzz_detail::scratchDirectories().push_back(pattern);
    return pattern;
}

#endif
