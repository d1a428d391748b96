// Fuzz target of the mapping-file reader: the whole file read from memory with INCLUDE
// processing off (a fuzzed INCLUDE opens no file). Every input that reads without an error
// must write (unless the writer refuses a text it cannot carry, with an error) to a text
// that reads again without any message and writes back the same text:
// write(read(write(read(x)))) == write(read(x)). Numbers are compared through the text
// because the file keeps six significant digits of a combination's numbers.
#include <stddef.h>
#include <stdint.h>

#include <sstream>
#include <string>

#include "ZaMapping.h"
#include "ZtStatus.h"
#include "fuzz_support.h"

namespace {

// The written text; empty when the writer refused (with an error on the chain).
std::string writtenText(const ZaMapping& mapping, bool& refused)
{
    ZtStatusMark mark;
    std::ostringstream out;
    mapping.write(out);
    refused = mark.failed();
    fuzzCheck(!refused || out.str().empty(), "a refused write wrote something");
    return out.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStatusScope scope;
    std::istringstream in(fuzzText(data, size));
    ZaMapping mapping;
    ZtStatusMark mark;
    const bool ok = mapping.read(in, false);
    fuzzCheck(ok == !mark.failed(), "read answered otherwise than its messages");
    if (!ok)
        return 0;
    fuzzCheck(mapping.includes.count() >= 0 && mapping.numSysVars() >= 0, "a bad count after a read");

    bool refused = false;
    const std::string first = writtenText(mapping, refused);
    if (refused)
        return 0;

    ZtGlobalStatus().clear();
    std::istringstream again(first);
    ZaMapping reread;
    if (!reread.read(again, false) || ZtGlobalStatus().hasMessages())
        fuzzFail("the written mapping does not read back cleanly", first,
                 ZtGlobalStatus().hasMessages() ? ZtGlobalStatus().latest()->message().chars() : "");
    const std::string second = writtenText(reread, refused);
    fuzzCheck(!refused, "the writer refused a mapping it wrote before");
    fuzzCheckEqual(first, second, "the written mapping writes back otherwise");
    return 0;
}
