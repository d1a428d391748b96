// Differential fuzz target of the entry reader's two ways through nested blocks: reading
// with the block ends noted once, when the outermost body is gathered (the reader's way),
// and scanning every body again at every level (the way it read before). A character map
// and a tagged-block tree are each read both ways from the same input; the messages on
// the chain and the saved text must be the same.
#include <stddef.h>
#include <stdint.h>

#include <sstream>
#include <string>

#include "ZaCharacterMap.h"
#include "ZtStatus.h"
#include "ZtTaggedBlock.h"
#include "fuzz_support.h"

namespace {

// The chain's messages, emptied.
std::string messages()
{
    std::ostringstream out;
    ZtGlobalStatus().report(out);
    return out.str();
}

std::string readMap(const std::string& text, bool shapes)
{
    ZtGlobalStatus().clear();
    ZtSetBlockShapesEnabled(shapes);
    ZaCharacterMap map;
    {
        std::istringstream in(text);
        map.read(in, false);
    }
    std::string result = messages();
    std::ostringstream out;
    map.write(out, 0);
    ZtSetBlockShapesEnabled(true);
    return result + "\n--- saved\n" + out.str() + "\n--- " + messages();
}

std::string readTree(const std::string& text, bool shapes)
{
    ZtGlobalStatus().clear();
    ZtSetBlockShapesEnabled(shapes);
    ZtTaggedBlock tree;
    {
        std::istringstream in(text);
        tree.read(in);
    }
    std::string result = messages();
    std::ostringstream out;
    tree.write(out, nullptr);
    ZtSetBlockShapesEnabled(true);
    return result + "\n--- saved\n" + out.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStatusScope scope;
    const std::string text = fuzzText(data, size);
    fuzzCheckEqual(readMap(text, true), readMap(text, false),
                   "the character map reads differently with noted block ends");
    fuzzCheckEqual(readTree(text, true), readTree(text, false),
                   "the tagged blocks read differently with noted block ends");
    return 0;
}
