// A motion filled from a motion-capture document or file.
#include "ZaMotion.h"

#include "ZaAMCDocument.h"
#include "ZaAMCMotion.h"
#include "ZaASFDocument.h"
#include "ZtStatus.h"
#include "ZtTimecodeStream.h"

// Fills a motion from a motion-capture document, given or read from a path. The skeleton is the
// caller's, else the document's own, else its reference one, and its scale is validated before
// anything is applied. Each stage stops when the newest global status is an error.
void ZaMotion::setFromAMC(const ZaASFDocument* asf, ZaAMCDocument& amc, bool withAttributes)
{
    if (!asf && !amc.asfDocument && !amc.referenceASF) {
        ZtGlobalStatus().error("Animation contains an amc but no asf.");
        return;
    }
    const ZaASFDocument& skeleton = asf ? *asf : amc.asfDocument ? *amc.asfDocument : *amc.referenceASF;
    amc.validateASFScale(skeleton);
    if (ZtLastStatusIsError())
        return;
    ZaApplyAMC(*this, skeleton, amc.referenceASF.get(), amc, withAttributes);
}

void ZaMotion::readAMCFile(const char* path, const ZaASFDocument* asf, ZaAMCHeader* header,
                           ZtArray<ZtTimecodeStream>* streams, float dropFraction)
{
    ZaAMCDocument amc;
    amc.keepOnlyValuesFor(asf);
    amc.readFile(path, dropFraction);
    if (ZtLastStatusIsError())
        return;
    setFromAMC(asf, amc, true);
    if (ZtLastStatusIsError())
        return;
    // The caller's header and streams are touched only after the motion was filled without error.
    if (header)
        *header = static_cast<const ZaAMCHeader&>(amc);
    if (streams)
        ZaAddAMCTimecodeStreams(*streams, amc);
}
