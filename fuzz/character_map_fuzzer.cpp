// Fuzz target of the character-map reader: the sections after the header, read from
// memory with include processing off (a fuzzed INCLUDE opens no file), with the save
// fixpoint save(load(save(load(x)))) == save(load(x)) for every input that loads without
// an error: the saved text must load again without an error and save the same. What a
// failed load leaves in the document is saved too, unchecked (the tool never saves it:
// the end-of-input steps, such as deleting trailing empty passes, have not run).
//
// The one exclusion: a map whose saved text the save check refuses
// (ZaCharacterMap::checkWritableTexts, which judges every written value with
// ZtLineCarriesValue); a save that the check lets through must load again.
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
    const bool loaded = !ZtLastStatusIsError();
    ZtGlobalStatus().clear();
    std::string once = save(first);
    if (!loaded)
        return 0;
    const bool writable = first.checkWritableTexts();
    ZtGlobalStatus().clear();
    if (!writable)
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
