// The model-data cache: copies of model data parsed from (or written to) keyword-form model
// files, keyed by path and valid while the file's time stamp is unchanged.
//
// Nothing in the system installs a cache; an embedding application may. The installed
// cache is not owned by the installer: installing another one (or null) deletes nothing.
#ifndef ZAMODELDATACACHE_H
#define ZAMODELDATACACHE_H

#include <cstdint>
#include <iosfwd>
#include <map>

#include "ZaModelData.h"
#include "ZtStr.h"

class ZaModelDataCache
{
public:
    struct FileStatus
    {
        FileStatus() : timeStamp(0), notOnDisk(false) {}
        FileStatus(int64_t stamp, bool missing) : timeStamp(stamp), notOnDisk(missing) {}

        int64_t timeStamp;
        bool notOnDisk;
    };

    ZaModelDataCache() {}
    virtual ~ZaModelDataCache();

    // The file's time stamp and whether it is on disk.
    virtual FileStatus fileStatus(const char* fileName) = 0;
    // Called after data for the file was stored.
    virtual void stored(const char* fileName) = 0;

    // The cached data of the file while its stamp is unchanged, else null (a stale entry
    // or one whose file is gone is erased). Valid until the entry is erased or replaced;
    // callers copy from it at once.
    const ZaModelData* lookup(const char* fileName);
    // Stores a copy under the file's current stamp. A file that is not on disk stores
    // nothing and writes "Model <name> is not on disk" to log.
    void store(const char* fileName, const ZaModelData& data, std::ostream& log);

protected:
    struct Entry
    {
        Entry() : data(), timeStamp(0) {}

        ZaModelData data;
        int64_t timeStamp;
    };

    std::map<ZtStr, Entry> entries;

private:
    ZaModelDataCache(const ZaModelDataCache&) = delete;
    ZaModelDataCache& operator=(const ZaModelDataCache&) = delete;
};

// Stamps are file modification times (compressed variants are not looked for); a file
// that cannot be opened (time 0) is not on disk.
class ZaDefaultModelDataCache : public ZaModelDataCache
{
public:
    FileStatus fileStatus(const char* fileName) override;
    void stored(const char* fileName) override {}
};

ZaModelDataCache* ZaGetModelDataCache();
void ZaSetModelDataCache(ZaModelDataCache* cache);   // null removes it
// Stores into the installed cache, logging to the standard error stream; nothing
// without a cache or for a null name.
void ZaStoreInModelDataCache(const ZtStr& fileName, const ZaModelData& data);

#endif
