/*
 * Turns a motion into a file of the format that the description's kind selects. The system's own
 * format is saved directly; AMC, HTR and BVH first check that the parts they need exist, then
 * build a document in memory from the mapping, the motion and the skeleton or model, and write it
 * as the last step. The global status chain links the steps: an error that is newest after the
 * building keeps the write from being reached.
 */
#include "ZagExportMotion.h"

#include "ZaAMCDocument.h"
#include "ZaAMCExport.h"
#include "ZaAMCHeader.h"
#include "ZaASFDocument.h"
#include "ZaAnimData.h"
#include "ZaAnimation.h"
#include "ZaBVHConvert.h"
#include "ZaBVHDocument.h"
#include "ZaFixedVarMapping.h"
#include "ZaHTRConvert.h"
#include "ZaHTRDocument.h"
#include "ZaModel.h"
#include "ZaMotion.h"
#include "ZaTagList.h"
#include "ZagAnim.h"
#include "ZagModel.h"
#include "ZtStatus.h"

namespace {

// Model and mapping of the animation, or an error naming the file.
bool hasModelAndMapping(const ZagAnim& anim, const ZtStr& path)
{
    if (anim.model() && anim.mapping())
        return true;
    ZtError("Unable to export \"%s\": the animation has no model or no mapping.", path.chars());
    return false;
}

void exportAMC(const ZaMotion& motion, const ZtStr& path, const ZagAnim& anim, const ZaAnimData& d,
               const ZaAnimSourceData& source, const ZaAMCFrameRange& range)
{
    ZaAMCDocument amc;
    if (!source.amcHeader) {
        ZtGlobalStatus().error("Missing AMC header\n");
        return;
    }
    if (!source.asfDocument) {
        ZtError("Unable to export \"%s\": the animation has no ASF skeleton.", path.chars());
        return;
    }
    if (!anim.mapping()) {
        ZtError("Unable to export \"%s\": the animation has no model or no mapping.", path.chars());
        return;
    }
    ZaAMCExportJob job(amc, *source.asfDocument, *source.amcHeader, source.timecodeStreams, *anim.mapping(), motion,
                       ZtGlobalStatus());
    job.writeHeader();
    job.writeSamples();
    // Stops on an error from the header or the samples, but also on one that was already newest
    // when the export began.
    if (ZtLastStatusIsError())
        return;

    // Names of the streams with auxFlag2 set; the document's timecodes under other names are
    // cleared.
    ZtDArray<ZtStr> used;
    for (int i = 0; i < source.timecodeStreams.count(); ++i)
        if (source.timecodeStreams[i].auxFlag2)
            used.append(source.timecodeStreams[i].name);
    amc.clearTimecodesNotIn(used);

    // The skeleton path is stored from AMC version 2.1 on, and a null path leaves the document's
    // own value alone.
    if (amc.version >= 2.1f && !d.asf.path().isNull())
        amc.asfPath = d.asf.path();
    amc.setFrameRange(range);
    // A version 2.2 skeleton makes the AMC document 2.2 as well, whatever version it held before.
    if (source.asfDocument->header.version == ZaASFVersion22)
        amc.version = 2.2f;
    amc.writeFile(path.chars(), ZtGlobalStatus());
}

void exportHTR(const ZaMotion& motion, const ZtStr& path, const ZagAnim& anim, const ZaAnimSourceData& source,
               const ZtStr& comment)
{
    if (!hasModelAndMapping(anim, path))
        return;
    if (!source.htrHeader || !source.htrTags) {
        ZtError("Unable to export \"%s\": the animation has no HTR header.", path.chars());
        return;
    }
    ZaModel legacy;
    anim.model()->fillLegacyModel(legacy);
    // A copy, since the source header is const and its frame count may differ from that of the
    // motion being written, say 100 against 40.
    ZaHTRHeader header(*source.htrHeader);
    header.numFrames = motion.frameCount();
    ZaHTRDocument htr;
    ZaBuildHTRDocument(htr, header, *source.htrTags, legacy, *anim.mapping(), motion, nullptr);
    if (!ZtLastStatusIsError())
        htr.writeFile(path.chars(), comment.chars());
}

void exportBVH(const ZaMotion& motion, const ZtStr& path, const ZagAnim& anim, const ZaAnimSourceData& source)
{
    if (!hasModelAndMapping(anim, path))
        return;
    // The builder takes a ZaModel, so the animation's model is first converted into a temporary
    // one.
    ZaModel legacy;
    anim.model()->fillLegacyModel(legacy);
    ZaBVHDocument bvh;
    ZaBuildBVHDocument(bvh, legacy, *anim.mapping(), motion, false, false, source.bvhFrameTime, 1.0f, true, nullptr);
    if (!ZtLastStatusIsError())
        bvh.writeFile(path.chars());
}

}  // namespace

void ZagExportMotion(const ZaMotion& motion, const ZtStr& path, const ZagAnim& anim, const ZaAnimData& d,
                     const ZaAnimSourceData& source, const ZaAMCFrameRange& range, const ZtStr& comment)
{
    switch (d.kind) {
    case ZaAnimData::KindOwnFiles:
        // The save refuses an error already newest with its own message; nothing is written.
        motion.save(path.chars(), ZtGlobalStatus());
        break;
    case ZaAnimData::KindASF: exportAMC(motion, path, anim, d, source, range); break;
    case ZaAnimData::KindHTR: exportHTR(motion, path, anim, source, comment); break;
    case ZaAnimData::KindBVH: exportBVH(motion, path, anim, source); break;
    default:
        ZtError("Unable to export \"%s\": animation kind %d has no motion file format.", path.chars(), d.kind);
        break;
    }
}
