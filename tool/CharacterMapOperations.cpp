#include "CharacterMapOperations.h"

#include <iostream>

#include "ZaCharacterMap.h"
#include "ZtStatus.h"

namespace {

// The index of the first pass named passName, or -1.
int findPass(const ZaCharacterMap& map, const ZtStr& passName)
{
    for (int i = 0; i < map.passCount(); ++i) {
        const ZaCMDPass* pass = map.pass(i);
        if (pass && pass->name == passName)
            return i;
    }
    return -1;
}

// Saves the map; on success (no error in the report) says so on standard error.
int saveAndReport(const ZaCharacterMap& map, const ZtStr& outputPath)
{
    map.save(outputPath);
    if (ZtReportErrors())
        return 1;
    std::cerr << "Saved " << outputPath << "\n";
    return 0;
}

}  // namespace

int removePass(const ZtStr& inputPath, const ZtStr& passName, const ZtStr& outputPath)
{
    ZaCharacterMap map;
    map.load(inputPath, true);
    if (ZtReportErrors())
        return 1;

    int index = findPass(map, passName);
    if (index < 0) {
        std::cerr << "Failed to find pass " << passName << "\n";
        return 1;
    }
    map.removePass(index);
    return saveAndReport(map, outputPath);
}

int removeEmptyPasses(const ZtStr& inputPath, const ZtStr& outputPath)
{
    ZaCharacterMap map;
    map.load(inputPath, true);
    if (ZtReportErrors())
        return 1;

    map.removeEmptyPasses();
    return saveAndReport(map, outputPath);
}

int addSourceSuffix(const ZtStr& suffix, const ZtStr& inputPath, const ZtStr& outputPath, std::ostream& out)
{
    ZtStatusChain& status = ZtGlobalStatus();
    ZaCharacterMap map;
    map.load(inputPath, true);
    if (status.report(out))
        return 1;

    map.addSourceSuffix(suffix, ZtStr(""));
    map.save(outputPath);
    return status.report(out) ? 1 : 0;
}
