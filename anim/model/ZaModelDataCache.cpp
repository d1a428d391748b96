/*
 * Keeps one copy of model data per path with the time stamp seen when it was stored, and compares
 * stamps again at lookup, so a changed file is noticed when it is next asked for. The readers get
 * the installed cache through one program-wide pointer; a null pointer means they parse every
 * time.
 */
#include "ZaModelDataCache.h"

#include <iostream>

#include "ZtFile.h"

namespace {

ZaModelDataCache* installedCache = nullptr;

} // namespace

ZaModelDataCache::~ZaModelDataCache() {}

const ZaModelData* ZaModelDataCache::lookup(const char* fileName)
{
    auto it = entries.find(ZtStr(fileName));
    if (it == entries.end())
        return nullptr;
    const FileStatus status = fileStatus(fileName);
    if (!status.notOnDisk && status.timeStamp == it->second.timeStamp)
        return &it->second.data;
    entries.erase(it);
    return nullptr;
}

void ZaModelDataCache::store(const char* fileName, const ZaModelData& data, std::ostream& log)
{
    const FileStatus status = fileStatus(fileName);
    if (status.notOnDisk) {
        log << "Model " << (fileName ? fileName : "") << " is not on disk\n";
        return;
    }
    // Creates the entry or overwrites the one already there, so storing a path twice leaves one
    // entry with the newer data and stamp.
    Entry& entry = entries[ZtStr(fileName)];
    entry.data = data;
    entry.timeStamp = status.timeStamp;
    stored(fileName);
}

ZaModelDataCache::FileStatus ZaDefaultModelDataCache::fileStatus(const char* fileName)
{
    const int64_t time = fileName ? ZtFileModificationTime(fileName, false) : 0;
    if (time == 0)
        return FileStatus(0, true);
    return FileStatus(time, false);
}

ZaModelDataCache* ZaGetModelDataCache()
{
    return installedCache;
}

void ZaSetModelDataCache(ZaModelDataCache* cache)
{
    installedCache = cache;
}

void ZaStoreInModelDataCache(const ZtStr& fileName, const ZaModelData& data)
{
    if (installedCache && !fileName.isNull())
        installedCache->store(fileName.chars(), data, std::cerr);
}
