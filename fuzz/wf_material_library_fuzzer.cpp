// Fuzz target of the Wavefront MTL reader, with the write fixpoint
// write(read(write(read(x)))) == write(read(x)). Whatever the reader keeps of a damaged file
// is written too, and the written text must read back without an error.
#include <stddef.h>
#include <stdint.h>

#include <sstream>
#include <string>

#include "ZaWFMaterialLibrary.h"
#include "ZtStatus.h"
#include "fuzz_support.h"

namespace {

std::string writeText(const ZaWFMaterialLibrary& library)
{
    std::ostringstream out;
    library.write(out);
    return out.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStatusScope scope;
    ZtStatusChain status;
    ZaWFMaterialLibrary first;
    {
        std::istringstream in(fuzzText(data, size));
        first.read(in, status);
    }
    for (int i = 0; i < first.materials.count(); ++i)
        fuzzCheck(first.materials[i] != nullptr && first.materials[i]->name.length() > 0,
                  "an empty slot or an empty name in the materials");
    std::string once = writeText(first);

    status.clear();
    ZaWFMaterialLibrary second;
    {
        std::istringstream in(once);
        second.read(in, status);
    }
    if (status.hasMessages())
        fuzzFail("the written file does not read back", once, status.latest()->message().chars());
    fuzzCheck(!ZtGlobalStatus().hasMessages(), "the reader wrote to the global chain");
    fuzzCheck(second.materials.count() == first.materials.count(), "materials lost");
    std::string twice = writeText(second);
    fuzzCheckEqual(once, twice, "write(read(x)) is not a fixpoint");
    return 0;
}
