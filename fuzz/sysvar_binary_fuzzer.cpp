// Fuzz target of the binary system-variable reader: the input follows a binary header.
#include <stddef.h>
#include <stdint.h>

#include <sstream>

#include "sysvar_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStatusScope scope;
    std::istringstream in("Zel System Variable File Binary\nv1.00\n" + fuzzText(data, size));
    ZaMotion m;
    if (m.read(in)) {
        fuzzCheck(m.kind == ZaMotion::BinaryKind, "a binary file read as another kind");
        checkReadMotion(m, false);
        checkRoundTrip(m);
    } else {
        fuzzCheck(m.frameCount() == 0 && m.numSysVars == 0, "a failed read left frames");
    }
    return 0;
}
