// The export of a motion back into a motion-capture sample document, through the
// skeleton and the mapping the motion was made with: system-variable values become
// channel values in the header's units (the reverse of ZaAMCMotion.h's conversions),
// attribute tags "$$a_<name>" become attribute values, and frame timecodes and tags
// become sample timecodes and tags. Writing the file is the caller's.
#ifndef ZAAMCEXPORT_H
#define ZAAMCEXPORT_H

#include "ZtArray.h"

class ZaAMCDocument;
class ZaAMCHeader;
class ZaASFDocument;
class ZaMapping;
class ZaMotion;
class ZtStatusChain;
class ZtTimecodeStream;

// The two steps of an export, run in order. The job owns nothing it points to.
class ZaAMCExportJob
{
public:
    ZaAMCExportJob(ZaAMCDocument& amc, const ZaASFDocument& skeleton, const ZaAMCHeader& headerTemplate,
                   const ZtArray<ZtTimecodeStream>& streams, const ZaMapping& mapping, const ZaMotion& motion,
                   ZtStatusChain& status);

    // The document's header becomes the template with resolved units and the timecode
    // entries of the streams the motion uses.
    void writeHeader();
    // One sample per frame (ZaFillAMCSamples); errors to the job's chain.
    void writeSamples();

    bool done;
    ZaAMCDocument* amc;
    const ZaASFDocument* skeleton;
    const ZaAMCHeader* headerTemplate;
    const ZtArray<ZtTimecodeStream>* streams;
    const ZaMapping* mapping;
    const ZaMotion* motion;
    ZtStatusChain* status;
};

// The header's timecode entries become those of the streams the motion uses
// ("master" only when a frame has its own timecode): updated, added or removed.
void ZaSyncAMCTimecodeSpecs(ZaAMCHeader& header, const ZtArray<ZtTimecodeStream>& streams,
                            const ZaMotion& motion);
// Builds one sample per frame and installs them with the node names, then validates the
// document against the skeleton. After an error (in status), or with one newest there
// when the samples would start, the samples and node names stay as they were.
void ZaFillAMCSamples(ZaAMCDocument& amc, const ZaASFDocument& skeleton, const ZtArray<ZtTimecodeStream>& streams,
                      const ZaMapping& mapping, const ZaMotion& motion, ZtStatusChain& status);

#endif
