// Fuzz target of the tagged-block keyword text: the entry reader over the whole input
// (the same entries whether the stream's buffer holds the whole text or small pieces of
// it), the in-memory block scanner, and the tree reader with its write -> read fixpoint
// write(read(write(read(x)))) == write(read(x)).
//
// The trees of tagged_text_exclusions.h are the format's own behaviour and skipped on
// purpose. Values are compared as written text only: the writer drops empty lines inside
// a value, so the first tree may hold more than the text carries.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "ZtStatus.h"
#include "ZtStr.h"
#include "ZtTaggedBlock.h"
#include "fuzz_support.h"
#include "tagged_text_exclusions.h"

namespace {

// Hands the text out in pieces, each copied into the same window as a file buffer does,
// so that lines and line breaks are split at refills.
class PieceBuf : public std::streambuf
{
public:
    PieceBuf(const std::string& text, size_t piece) : text_(text), at_(0), window_(piece) {}

protected:
    int_type underflow() override
    {
        if (gptr() != egptr())
            return traits_type::to_int_type(*gptr());
        if (at_ >= text_.size())
            return traits_type::eof();
        size_t n = std::min(window_.size(), text_.size() - at_);
        std::copy(text_.begin() + static_cast<long>(at_), text_.begin() + static_cast<long>(at_ + n),
                  window_.begin());
        setg(window_.data(), window_.data(), window_.data() + n);
        at_ += n;
        return traits_type::to_int_type(*gptr());
    }

private:
    std::string text_;
    size_t at_;
    std::vector<char> window_;
};

// Every entry to the end, as the keyword-text readers call the reader; what it gave as text.
std::string readEntries(std::istream& in, size_t size)
{
    std::string log;
    ZtStatusChain status;
    // Each entry takes at least one line, so the loop ends within that many calls.
    for (size_t calls = 0;; ++calls) {
        fuzzCheck(calls <= size + 1, "the entry reader makes no progress");
        ZtStr tag;
        ZtStr value;
        bool isValue = false;
        if (!ZtReadTaggedEntry(in, tag, value, &isValue, status)) {
            fuzzCheck(status.latest() != nullptr && status.latest()->isError(),
                      "the entry reader failed without an error");
            return log + "ERROR: " + status.latest()->message().chars();
        }
        if (tag.isNull())
            return log + "END " + std::to_string(in.rdstate());
        fuzzCheck(!value.isNull(), "an entry without a value");
        log += std::string(tag.chars(), static_cast<size_t>(tag.length())) + (isValue ? ": " : " {") +
               std::string(value.chars(), static_cast<size_t>(value.length())) + "\n";
    }
}

void readEntries(const std::string& text)
{
    std::istringstream in(text);
    std::string whole = readEntries(in, text.size());
    for (size_t piece : {1, 7}) {
        PieceBuf buf(text, piece);
        std::istream pieces(&buf);
        fuzzCheckEqual(whole, readEntries(pieces, text.size()),
                       "the entries depend on the stream buffer's pieces");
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
