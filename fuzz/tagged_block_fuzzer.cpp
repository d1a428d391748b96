// Fuzz target of the tagged-block keyword text: the entry reader over the whole input,
// the in-memory block scanner, and the tree reader with its write -> read fixpoint
// write(read(write(read(x)))) == write(read(x)).
//
// The trees of tagged_text_exclusions.h are the format's own behaviour and skipped on
// purpose. Values are compared as written text only: the writer drops empty lines inside
// a value, so the first tree may hold more than the text carries.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <sstream>
#include <string>
#include <vector>

#include "ZtStatus.h"
#include "ZtStr.h"
#include "ZtTaggedBlock.h"
#include "fuzz_support.h"
#include "tagged_text_exclusions.h"

namespace {

// Every entry to the end, as the keyword-text readers call the reader.
void readEntries(const std::string& text)
{
    std::istringstream in(text);
    ZtStatusChain status;
    // Each entry takes at least one line, so the loop ends within that many calls.
    for (size_t calls = 0;; ++calls) {
        fuzzCheck(calls <= text.size() + 1, "the entry reader makes no progress");
        ZtStr tag;
        ZtStr value;
        bool isValue = false;
        if (!ZtReadTaggedEntry(in, tag, value, &isValue, status)) {
            fuzzCheck(status.latest() != nullptr && status.latest()->isError(),
                      "the entry reader failed without an error");
            return;
        }
        if (tag.isNull())
            return;
        fuzzCheck(!value.isNull(), "an entry without a value");
    }
}

// The input as a block body held in memory.
void scanBody(const std::string& text)
{
    std::vector<char> body(text.c_str(), text.c_str() + strlen(text.c_str()) + 1);
    char* begin = body.data();
    char* end = begin + body.size() - 1;
    ZtStatusChain status;
    std::pair<char*, char*> found = ZtFindBlockEnd(begin, ZtStr("body"), status);
    fuzzCheck(found.first >= begin && found.first <= end && found.second >= begin &&
                  found.second <= end,
              "the block scanner points outside the text");
    if (found.first == found.second) {
        fuzzCheck(status.latest() != nullptr && status.latest()->isError(),
                  "the block scanner failed without an error");
        return;
    }
    fuzzCheck(*found.first == '}' && found.first < found.second,
              "the block scanner found no closing brace");
}

std::string writeTree(const ZtTaggedBlock& tree)
{
    std::ostringstream out;
    tree.write(out, nullptr);
    return out.str();
}

void checkFixpoint(const std::string& text)
{
    ZtTaggedBlock first;
    {
        std::istringstream in(text);
        first.read(in);
    }
    if (hasUnwritableNode(first, false))
        return;
    std::string once = writeTree(first);

    ZtGlobalStatus().clear();
    ZtTaggedBlock second;
    {
        std::istringstream in(once);
        second.read(in);
    }
    if (ZtLastStatusIsError())
        fuzzFail("the written tree does not read back without an error", once,
                 ZtStatusText(*ZtGlobalStatus().latest()).chars());
    std::string twice = writeTree(second);
    fuzzCheckEqual(once, twice, "write(read(x)) is not a fixpoint");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStatusScope scope;
    std::string text = fuzzText(data, size);
    readEntries(text);
    scanBody(text);
    checkFixpoint(text);
    return 0;
}
