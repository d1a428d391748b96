// Fuzz target of the HTR conversions, on all frames and on first frames only. A file that
// reads and imports without error exports with its own header and hierarchy into one
// segment per hierarchy entry and one row per motion frame, unless the header lacks an
// Euler order; the mapping built alone is the import's, as written.
#include <stddef.h>
#include <stdint.h>

#include <sstream>
#include <string>

#include "ZaHTRConvert.h"
#include "ZaMapping.h"
#include "ZaModel.h"
#include "ZaMotion.h"
#include "ZtStatus.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStatusScope scope;
    const std::string text = fuzzText(data, size);
    for (int maxFrames : {0, 1}) {
        ZtGlobalStatus().clear();
        ZtStatusMark mark;
        ZaHTRDocument doc;
        std::istringstream in(text);
        doc.read(in, maxFrames);
        if (mark.failed())
            continue;
        ZaModel model;
        ZaMapping mapping;
        ZaMotion motion;
        ZaImportHTR(model, mapping, motion, doc);
        if (mark.failed())
            continue;
        fuzzCheck(motion.frameCount() == doc.header.numFrames, "the motion has not NumFrames frames");
        // Compared as written: a segment with two base positions leaves two maps of its body.
        ZaMapping alone;
        ZaBuildHTRMapping(alone, doc);
        fuzzCheck(!mark.failed(), "building the mapping alone failed");
        std::ostringstream importedText, aloneText;
        mapping.write(importedText);
        alone.write(aloneText);
        fuzzCheckEqual(importedText.str(), aloneText.str(), "the mapping alone differs from the import's");

        ZaHTRDocument exported;
        ZtStatusChain status;
        ZaBuildHTRDocument(exported, doc.header, doc.hierarchy, model, mapping, motion, &status);
        if (doc.header.eulerRotationOrder.isNull()) {
            fuzzCheck(status.lastIsError(), "an export without an Euler order did not fail");
            continue;
        }
        fuzzCheck(!status.lastIsError(), "exporting an imported document failed");
        fuzzCheck(exported.segMotions.count() == doc.hierarchy.count(), "not one segment per hierarchy entry");
        for (int i = 0; i < exported.segMotions.count(); ++i)
            fuzzCheck(exported.segMotions[i].frames.count() == motion.frameCount(), "not one row per frame");
        std::ostringstream out;
        exported.write(out);
    }
    return 0;
}
