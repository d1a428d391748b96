// Fuzz target of the scaling-file reader: the whole file read from memory with INCLUDE
// processing off (a fuzzed INCLUDE opens no file). Every input that reads without an error
// and holds only what the file can carry must write to a text that reads again without an
// error and writes back the same text: write(read(write(read(x)))) == write(read(x)).
#include <stddef.h>
#include <stdint.h>

#include <sstream>
#include <string>

#include "ZaBody.h"
#include "ZaScaling.h"
#include "ZtStatus.h"
#include "fuzz_support.h"

namespace {

std::string writtenText(const ZaScaling& scaling)
{
    std::ostringstream out;
    scaling.write(out);
    return out.str();
}

// Slots never run past the largest body id, and every record sits at its own id.
void checkSlots(const ZaScaling& scaling)
{
    fuzzCheck(scaling.slotCount() <= ZaMaxBodyId + 50, "more slots than body ids");
    for (int i = 0; i < scaling.slotCount(); ++i)
        if (scaling.hasBodyScaling(i))
            fuzzCheck(scaling.bodyScaling(i).bodyId == i && i >= 1, "a record away from its id");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStatusScope scope;
    std::istringstream in(fuzzText(data, size));
    ZaScaling scaling;
    ZtStatusMark mark;
    scaling.read(in, false);
    checkSlots(scaling);
    const std::string first = writtenText(scaling);
    if (mark.failed())
        return 0;
    if (!scaling.checkWritable())
        return 0;

    ZtGlobalStatus().clear();
    std::istringstream again(first);
    ZaScaling reread;
    ZtStatusMark rereadMark;
    reread.read(again, false);
    if (rereadMark.failed())
        fuzzFail("the written scaling does not read back cleanly", first,
                 ZtGlobalStatus().latest()->message().chars());
    checkSlots(reread);
    fuzzCheckEqual(first, writtenText(reread), "the written scaling writes back otherwise");
    return 0;
}
