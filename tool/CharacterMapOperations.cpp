#include "CharacterMapOperations.h"

#include <ostream>

#include "ZaCharacterMap.h"
#include "ZtStatus.h"

namespace {

bool freeMaps = true;
ZaCharacterMap* keptMap = nullptr;   // still reachable when the process ends

// The map of one operation: freed at the end of the operation, or kept for the process
// exit after leaveMapsToProcessExit.
class OperationMap
{
public:
    OperationMap() : map_(new ZaCharacterMap) {}
    ~OperationMap()
    {
        if (freeMaps) {
            delete map_;
            return;
        }
        delete keptMap;
        keptMap = map_;
    }
    ZaCharacterMap& operator*() { return *map_; }

private:
    OperationMap(const OperationMap&) = delete;
    OperationMap& operator=(const OperationMap&) = delete;

    ZaCharacterMap* map_;
};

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

// Loads the input with its includes merged and reports; false after an error.
bool loadAndReport(ZaCharacterMap& map, const ZtStr& inputPath, std::ostream& out)
{
    map.load(inputPath, true);
    return !ZtGlobalStatus().report(out);
}

// Saves the map and reports; on success (no error in the report) says so.
int saveAndReport(const ZaCharacterMap& map, const ZtStr& outputPath, std::ostream& out)
{
    map.save(outputPath);
    if (ZtGlobalStatus().report(out))
        return 1;
    out << "Saved " << outputPath << "\n";
    return 0;
}

}  // namespace

void leaveMapsToProcessExit()
{
    freeMaps = false;
}

int removePass(const ZtStr& inputPath, const ZtStr& passName, const ZtStr& outputPath, std::ostream& out)
{
    OperationMap held;
    ZaCharacterMap& map = *held;
    if (!loadAndReport(map, inputPath, out))
        return 1;

    int index = findPass(map, passName);
    if (index < 0) {
        out << "Failed to find pass " << passName << "\n";
        return 1;
    }
    map.removePass(index);
    return saveAndReport(map, outputPath, out);
}

int removeEmptyPasses(const ZtStr& inputPath, const ZtStr& outputPath, std::ostream& out)
{
    OperationMap held;
    ZaCharacterMap& map = *held;
    if (!loadAndReport(map, inputPath, out))
        return 1;

    map.removeEmptyPasses();
    return saveAndReport(map, outputPath, out);
}

int addSourceSuffix(const ZtStr& suffix, const ZtStr& inputPath, const ZtStr& outputPath, std::ostream& out)
{
    OperationMap held;
    ZaCharacterMap& map = *held;
    if (!loadAndReport(map, inputPath, out))
        return 1;

    map.addSourceSuffix(suffix, ZtStr(""));
    map.save(outputPath);
    return ZtGlobalStatus().report(out) ? 1 : 0;
}
