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
    fuzzSaveFixpoint<ZaCharacterMap>(
        data, size, [](ZaCharacterMap& m, std::istream& in) { m.read(in, false); }, save,
        {"a loaded map is not valid", "the saved map does not load again",
         "save(load(x)) is not a fixpoint"});
    return 0;
}
