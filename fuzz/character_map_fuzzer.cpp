// Fuzz target of the character-map reader: the sections after the header, read from
// memory with include processing off (a fuzzed INCLUDE opens no file), with the save
// fixpoint save(load(save(load(x)))) == save(load(x)). Whatever a damaged input leaves in
// the document is saved too: the saved text must load again without an error.
#include <stddef.h>
#include <stdint.h>

#include <sstream>
#include <string>

#include "ZaCharacterMap.h"
#include "ZtStatus.h"
#include "fuzz_support.h"

namespace {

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
    ZtGlobalStatus().clear();
    std::string once = save(first);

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
