// Fuzz target of the character-map reader: the sections after the header, read from
// memory with include processing off (a fuzzed INCLUDE opens no file), with the save
// fixpoint save(load(save(load(x)))) == save(load(x)) for every input that loads without
// an error: the saved text must load again without an error and save the same. What a
// failed load leaves in the document is saved too, unchecked (the tool never saves it:
// the end-of-input steps, such as deleting trailing empty passes, have not run).
//
// Known exclusions, skipped on purpose: saved text that the keyword format cannot carry
// back, the format's own behaviour (the writer puts texts on their lines as they are):
// - what writtenTextIsAmbiguous (tagged_text_exclusions.h) finds, for example a
//   frame-tag pattern ending in '{', which is written as a line that opens a block;
// - a text holding a line feed (a continued value line reads as one), written as two
//   lines: a line outside a body-name list that is neither "KEY: value", "KEY {" nor "}";
// - a body name in a list (TARGET_BODIES, UNAFFECTED_BODIES, WEIGHTS) holding ':' or '{',
//   which reads back as an entry, empty or blank, which reads back as an empty line, or
//   "}", which closes the list (the braces of the saved text then do not pair up);
// - any line ending in a backslash, which the reader joins with the next one.
#include <stddef.h>
#include <stdint.h>

#include <sstream>
#include <string>
#include <vector>

#include "ZaCharacterMap.h"
#include "ZtStatus.h"
#include "fuzz_support.h"
#include "tagged_text_exclusions.h"

namespace {

bool isKeyword(const std::string& text)
{
    if (text.empty())
        return false;
    for (char c : text)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

std::string trim(const std::string& text)
{
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Blocks whose body is bare lines: body-name lists and transform weights.
bool isNameList(const std::string& block)
{
    return block == "TARGET_BODIES" || block == "UNAFFECTED_BODIES" || block == "WEIGHTS";
}

// The saved text holds a line of the exclusions above.
bool hasUnwritableLine(const std::string& text)
{
    if (writtenTextIsAmbiguous(text))
        return true;
    std::vector<std::string> blocks;
    size_t start = 0;
    while (start < text.size()) {
        size_t feed = text.find('\n', start);
        if (feed == std::string::npos)
            feed = text.size();
        const std::string line = trim(text.substr(start, feed - start));
        start = feed + 1;
        const bool inList = !blocks.empty() && isNameList(blocks.back());
        if (line.empty()) {
            if (inList)
                return true;   // an empty or blank name, read back as an empty line
            continue;
        }
        if (line.back() == '\\')
            return true;
        if (line == "}") {
            if (blocks.empty())
                return true;   // a list name "}" closed the list early
            blocks.pop_back();
            continue;
        }
        size_t colon = line.find(':');
        size_t brace = line.find('{');
        if (colon != std::string::npos && (brace == std::string::npos || colon < brace)) {
            if (inList || !isKeyword(trim(line.substr(0, colon))))
                return true;
            continue;
        }
        if (brace != std::string::npos && looksLikeBlockOpening(ZtStr(line.c_str()))) {
            const std::string tag = trim(line.substr(0, brace));
            if (inList || !isKeyword(tag))
                return true;
            blocks.push_back(tag);
            continue;
        }
        if (!inList || brace != std::string::npos)
            return true;
    }
    return !blocks.empty();
}

std::string save(const ZaCharacterMap& map)
{
    std::ostringstream out;
    map.write(out, 0);
    return out.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStatusScope scope;
    ZaCharacterMap first;
    {
        std::istringstream in(fuzzText(data, size));
        first.read(in, false);
    }
    fuzzCheck(first.isValid(), "a loaded map is not valid");
    const bool loaded = !ZtLastStatusIsError();
    ZtGlobalStatus().clear();
    std::string once = save(first);
    if (!loaded || hasUnwritableLine(once))
        return 0;

    ZaCharacterMap second;
    {
        std::istringstream in(once);
        second.read(in, false);
    }
    if (ZtLastStatusIsError())
        fuzzFail("the saved map does not load again", once,
                 ZtStatusText(*ZtGlobalStatus().latest()).chars());
    std::string twice = save(second);
    fuzzCheckEqual(once, twice, "save(load(x)) is not a fixpoint");
    return 0;
}
