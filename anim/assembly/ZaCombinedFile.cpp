// The combined model, mapping, motion and scaling file.
#include "ZaCombinedFile.h"

#include <ostream>

#include "ZaMapping.h"
#include "ZaModelData.h"
#include "ZaMotion.h"
#include "ZaScaling.h"
#include "ZtFile.h"
#include "ZtFileReplace.h"
#include "ZtStatus.h"

namespace {

// The parts in their order; after each the newest message of the global chain is tested,
// and an error there (a writer's, or one left before the call) ends the writing with the
// step's message. False then.
bool writeParts(std::ostream& out, const ZaModelData& modelData, const ZaMapping& mapping, const ZaMotion& motion,
                const ZaScaling& scaling)
{
    modelData.write(out);
    if (ZtLastStatusIsError()) {
        ZtError("Unable to write model.");
        return false;
    }
    out << "END:\n";
    mapping.write(out);
    if (ZtLastStatusIsError()) {
        ZtError("Unable to write mapping.");
        return false;
    }
    out << "END:\n";
    motion.write(out, ZtGlobalStatus());
    if (ZtLastStatusIsError()) {
        ZtError("Unable to write motion.");
        return false;
    }
    // A value the scaling file cannot carry is refused before its part is written.
    if ((scaling.slotCount() > 0 || scaling.includes.count() > 0) && scaling.checkWritable()) {
        out << "END:\n";
        scaling.write(out);
    }
    if (ZtLastStatusIsError()) {
        ZtError("Unable to write scaling.");
        return false;
    }
    return true;
}

}  // namespace

void ZaWriteCombinedFile(const char* path, const ZaModelData& modelData, const ZaMapping& mapping,
                         const ZaMotion& motion, const ZaScaling& scaling)
{
    if (!path || !ZtCheckWritable(path, ZtGlobalStatus()))
        return;
    // An error left newest before the call fails the model step before anything is created,
    // so an existing file stays as it was.
    if (ZtLastStatusIsError()) {
        ZtError("Unable to write model.");
        return;
    }
    bool opened = false;
    ZtReplaceFile(ZtStr(path), [&](const char* file) {
        bool parts = false;
        const bool written = ZtWriteCheckedFile(file, [&](std::ostream& out) {
            opened = true;
            parts = writeParts(out, modelData, mapping, motion, scaling);
        }, true);
        return written && parts;
    });
    if (!opened)
        ZtError("Unable to create \"%s\".", path);
}
