// Fuzz target of the function-curve file reader, with the write fixpoint
// write(read(write(read(x)))) == write(read(x)). Whatever the reader keeps of a damaged
// file is written too: the written text must read back without an error. Numbers are
// written with six significant digits, so the first read and the second differ in value;
// only the texts are compared.
//
// Known exclusions, skipped on purpose:
// - user tags that tagged_text_exclusions.h names, and a user tag path whose first
//   component is NAME or KEY ("KEY.12: x" puts a top-level KEY node among the user tags,
//   written where the reader takes it for a key): no read-back at all;
// - a user-tag tree deeper than the tree reader's nesting limit (a dotted block tag
//   "A.B {" puts a body that is read to the limit below two more levels): no read-back;
// - a user tag whose path holds an occurrence number beyond its siblings ("A.B2: x" with
//   no B before it), which creates empty siblings that are written as empty blocks and
//   not read back (the written file must still read without an error; only the text
//   comparison is left out).
#include <stddef.h>
#include <stdint.h>

#include <sstream>
#include <string>

#include "ZtFCurveFile.h"
#include "ZtStatus.h"
#include "ZtTaggedBlock.h"
#include "fuzz_support.h"
#include "tagged_text_exclusions.h"

namespace {

// A top-level user tag that is written as the curve's own NAME or KEY entry.
bool hasReservedTag(const ZtTaggedBlock& tags)
{
    for (const ZtTaggedBlock& child : tags.children())
        if (child.name() == "NAME" || child.name() == "KEY")
            return true;
    return false;
}

// Levels of blocks below the node.
int blockDepth(const ZtTaggedBlock& node)
{
    int deepest = 0;
    for (const ZtTaggedBlock& child : node.children())
        if (child.value().isNull()) {
            int depth = 1 + blockDepth(child);
            if (depth > deepest)
                deepest = depth;
        }
    return deepest;
}

// A node with neither a value nor children below the root.
bool hasEmptyNode(const ZtTaggedBlock& node)
{
    for (const ZtTaggedBlock& child : node.children()) {
        if (child.value().isNull() && child.childCount() == 0)
            return true;
        if (hasEmptyNode(child))
            return true;
    }
    return false;
}

std::string writeFile(const ZtFCurveData& data)
{
    std::ostringstream out;
    ZtWriteFCurveFile(data, out);
    return out.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStatusScope scope;
    ZtFCurveData first;
    {
        std::istringstream in(fuzzText(data, size));
        ZtReadFCurveFile(first, in);
    }
    ZtGlobalStatus().clear();
    if (hasUnwritableNode(first.tags(), false) || hasReservedTag(first.tags()) ||
        blockDepth(first.tags()) >= ZtTaggedBlock::MaxReadDepth)
        return 0;
    std::string once = writeFile(first);
    fuzzCheck(!ZtGlobalStatus().hasMessages(), "writing to memory reported a message");

    ZtFCurveData second;
    {
        std::istringstream in(once);
        ZtReadFCurveFile(second, in);
    }
    if (ZtLastStatusIsError())
        fuzzFail("the written file does not read back", once, ZtStatusText(*ZtGlobalStatus().latest()).chars());
    if (hasEmptyNode(first.tags()))
        return 0;
    std::string twice = writeFile(second);
    fuzzCheckEqual(once, twice, "write(read(x)) is not a fixpoint");
    return 0;
}
