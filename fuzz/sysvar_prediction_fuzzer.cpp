// Fuzz target of the prediction reader: the input follows a prediction header. Messages
// on the chain before the read stay there.
#include <stddef.h>
#include <stdint.h>

#include <sstream>

#include "sysvar_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStatusScope scope;
    ZtWarning("before");
    std::istringstream in("Zel System Variable Prediction File\nv1.00\n" + fuzzText(data, size));
    ZaMotion m;
    if (m.readPrediction(in)) {
        checkReadMotion(m, true);
        const ZtStatus* s = ZtGlobalStatus().latest();
        fuzzCheck(s && !s->hasOlder() && s->isWarning(), "a prediction read changed the earlier messages");
        // The frame written as a text motion reads back.
        m.kind = ZaMotion::TextKind;
        checkRoundTrip(m);
    } else {
        fuzzCheck(m.frameCount() == 0, "a failed prediction read left frames");
        fuzzCheck(ZtGlobalStatus().lastIsError(), "a failed prediction read gave no error");
    }
    return 0;
}
