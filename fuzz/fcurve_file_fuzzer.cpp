// Fuzz target of the function-curve file reader, with the write fixpoint
// write(read(write(read(x)))) == write(read(x)). Whatever the reader keeps of a damaged
// file and the save's check (ZtCheckFCurveWritable) lets through is written too: the
// written text must read back without an error, with the same name and user tags. Numbers
// are written with six significant digits, so the first read and the second differ in
// value; only the texts are compared.
//
// Known exclusions, skipped on purpose:
// - user tags that tagged_text_exclusions.h names, and a user tag path whose first
//   component is NAME or KEY ("KEY.12: x" puts a top-level KEY node among the user tags,
//   written where the reader takes it for a key): no read-back at all;
// - a user-tag tree deeper than the tree reader's nesting limit (a dotted block tag
//   "A.B {" puts a body that is read to the limit below two more levels): no read-back;
// - top-level user-tag values of one name written more than once (a later occurrence
//   number can fill a sibling that a path created): the reader gives every such line to
//   the first node of that name; no text comparison;
// - a user tag whose path holds an occurrence number beyond its siblings ("A.B2: x" with
//   no B before it), which creates empty siblings that are written as empty blocks and
//   not read back (the written file must still read without an error; only the text
//   comparison is left out);
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <sstream>
#include <string>
#include <vector>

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

// Two top-level value nodes of one name.
bool hasRepeatedTopValue(const ZtTaggedBlock& tags)
{
    const std::vector<ZtTaggedBlock>& children = tags.children();
    for (size_t i = 0; i < children.size(); ++i)
        for (size_t j = i + 1; j < children.size(); ++j)
            if (!children[i].value().isNull() && !children[j].value().isNull() &&
                children[i].name() == children[j].name())
                return true;
    return false;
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
    // What a save refuses is never written.
    const bool writable = ZtCheckFCurveWritable(first);
    ZtGlobalStatus().clear();
    if (!writable)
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
    if (hasEmptyNode(first.tags()) || hasRepeatedTopValue(first.tags()))
        return 0;
    fuzzCheck(first.name() == second.name() && first.tags() == second.tags(),
              "the written file reads back with another name or other user tags");
    std::string twice = writeFile(second);
    fuzzCheckEqual(once, twice, "write(read(x)) is not a fixpoint");
    return 0;
}
