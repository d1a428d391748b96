// Fuzz target of the value-line reader: lines are read for ids 1, 2, ... until one fails.
// A line that reads without a message gives a value that is not NaN; a finite one reads
// back from its written line within the written precision (a number beyond the float range
// reads as infinite, which the line cannot carry back).
#include <stddef.h>
#include <stdint.h>

#include <cmath>
#include <sstream>
#include <string>

#include "ZaFrame.h"
#include "ZtStatus.h"
#include "fuzz_support.h"

namespace {

void checkWrittenLine(float value, int id)
{
    std::ostringstream out;
    ZtStatusChain status;
    ZaVar(value).write(out, id, status);
    fuzzCheck(!status.hasMessages(), "writing a value line to memory failed");
    std::istringstream back(out.str());
    ZaVar again(-1.0f);
    again.read(back, id);
    fuzzCheck(!ZtGlobalStatus().hasMessages(), "a written value line does not read back");
    fuzzCheck(std::fabs(again.value - value) <= 1e-7f * std::fabs(value), "a written value reads back as another");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStatusScope scope;
    std::istringstream in(fuzzText(data, size));
    for (int id = 1; id <= static_cast<int>(size) + 1; ++id) {
        ZaVar var(-1.0f);
        ZtStatusMark mark;
        var.read(in, id);
        if (mark.failed())
            break;
        fuzzCheck(!std::isnan(var.value), "a value line read as not a number");
        if (std::isfinite(var.value))
            checkWrittenLine(var.value, id);
        if (in.eof())
            break;
    }
    return 0;
}
