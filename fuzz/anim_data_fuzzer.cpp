// Fuzz target of the animation-description reader: a description read from memory (no
// sub-animation file is opened), with the save fixpoint write(read(write(read(x)))) ==
// write(read(x)) for every input that reads without an error: the written text must read
// again without an error and write the same. What a failed read leaves is written too,
// unchecked.
//
// The one exclusion: a description whose texts the save check refuses
// (ZaAnimData::checkWritableTexts); a save that the check lets through must read again.
#include <stddef.h>
#include <stdint.h>

#include <sstream>
#include <string>

#include "ZaAnimData.h"
#include "ZtStatus.h"
#include "fuzz_support.h"

namespace {

std::string save(const ZaAnimData& data)
{
    std::ostringstream out;
    data.write(out);
    return out.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStatusScope scope;
    fuzzSaveFixpoint<ZaAnimData>(
        data, size, [](ZaAnimData& d, std::istream& in) { d.read(in); }, save,
        {"a read description is not valid", "the written description does not read again",
         "write(read(x)) is not a fixpoint"});
    return 0;
}
