/*
 * Tests a cache that keeps model data by file name and hands it out only while the file's time
 * stamp stays the one seen at the store. All tests but the last replace the disk with a table of
 * stamps; the last one uses real files whose modification times it sets. One cache can be
 * installed globally through a plain pointer, which must be cleared before that cache dies.
 */
#include "ZaModelDataCache.h"

#include <gtest/gtest.h>
#include <utime.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>
#include "TestSupport.h"

namespace {

// A cache whose file status comes from a table the test controls.
class StandInCache : public ZaModelDataCache
{
public:
    // Counts the calls, so a test can see whether a lookup asked for the status at all. A name
    // missing from the table reports stamp 0 and not on disk.
    FileStatus fileStatus(const char* fileName) override
    {
        ++statusCalls;
        auto it = files.find(fileName ? fileName : "");
        if (it == files.end())
            return FileStatus(0, true);
        return FileStatus(it->second, false);
    }
    void stored(const char* fileName) override { storedNames.push_back(fileName); }

    size_t entryCount() const { return entries.size(); }
    // Looks at the entries directly, because calling lookup would itself drop a stale entry and
    // hide whether it was still there.
    bool hasEntry(const char* name) const { return entries.count(ZtStr(name)) != 0; }

    std::map<std::string, int64_t> files;   // name -> stamp; absent: not on disk
    std::vector<std::string> storedNames;
    int statusCalls = 0;
};

// The unit lets a test see that the cached copy holds more than the body list.
ZaModelData dataWithBody(const char* name)
{
    ZaModelData md;
    ZaMDBody b;
    b.name = name;
    md.addBody(b);
    md.lengthUnit = ZaMDUnit("CM", 2.54f);
    return md;
}

TEST(ZaModelDataCache, LookupHitsOnlyWhileTheStampIsUnchanged)
{
    StandInCache cache;
    EXPECT_EQ(cache.lookup("a.mdl"), nullptr);
    EXPECT_EQ(cache.statusCalls, 0);   // no entry: the file is not asked about

    cache.files["a.mdl"] = 100;
    std::ostringstream log;
    ZaModelData original = dataWithBody("root");
    cache.store("a.mdl", original, log);
    EXPECT_EQ(log.str(), "");
    EXPECT_EQ(cache.storedNames, std::vector<std::string>{"a.mdl"});

    // The cache keeps its own copy.
    original.bodies[0]->name = "changed";
    const ZaModelData* hit = cache.lookup("a.mdl");
    ASSERT_NE(hit, nullptr);
    ASSERT_EQ(hit->bodies.count(), 1);
    EXPECT_EQ(hit->bodies[0]->name, "root");
    EXPECT_EQ(hit->lengthUnit.name, "CM");
    // A second hit returns the same pointer, so lookup gives access to the cached entry and makes
    // no new copy.
    EXPECT_EQ(cache.lookup("a.mdl"), hit);
    EXPECT_EQ(cache.lookup("b.mdl"), nullptr);

    struct Case
    {
        const char* what;
        void (*change)(StandInCache&);
    };
    // The stamp is compared for equality, so 99 after 100 is a miss just like 101.
    const std::vector<Case> cases = {
        {"newer stamp", [](StandInCache& c) { c.files["a.mdl"] = 101; }},
        {"older stamp", [](StandInCache& c) { c.files["a.mdl"] = 99; }},
        {"file gone", [](StandInCache& c) { c.files.erase("a.mdl"); }},
    };
    for (const Case& c : cases) {
        // A finished case leaves no entry behind, so the stamp is reset and the data stored again.
        cache.files["a.mdl"] = 100;
        cache.store("a.mdl", dataWithBody("root"), log);
        ASSERT_NE(cache.lookup("a.mdl"), nullptr) << c.what;
        c.change(cache);
        EXPECT_EQ(cache.lookup("a.mdl"), nullptr) << c.what;
        EXPECT_FALSE(cache.hasEntry("a.mdl")) << c.what;   // erased, not kept stale
        cache.files["a.mdl"] = 100;
        EXPECT_EQ(cache.lookup("a.mdl"), nullptr) << c.what;
    }
}

TEST(ZaModelDataCache, StoreReplacesAndRefusesFilesNotOnDisk)
{
    StandInCache cache;
    cache.files["a.mdl"] = 5;
    std::ostringstream log;
    cache.store("a.mdl", dataWithBody("first"), log);
    // The stamp changes between the two stores, so the lookup at 6 hits only if the replacement
    // took the new stamp along with the new data.
    cache.files["a.mdl"] = 6;
    cache.store("a.mdl", dataWithBody("second"), log);
    EXPECT_EQ(cache.entryCount(), 1u);
    const ZaModelData* hit = cache.lookup("a.mdl");
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->bodies.count(), 1);
    EXPECT_EQ(hit->bodies[0]->name, "second");

    // A refused store logs one line, does not reach the stored hook and leaves the entry for a.mdl
    // usable.
    cache.store("missing.mdl", dataWithBody("x"), log);
    EXPECT_EQ(log.str(), "Model missing.mdl is not on disk\n");
    EXPECT_EQ(cache.entryCount(), 1u);
    EXPECT_FALSE(cache.hasEntry("missing.mdl"));
    EXPECT_EQ(cache.storedNames, (std::vector<std::string>{"a.mdl", "a.mdl"}));
    EXPECT_NE(cache.lookup("a.mdl"), nullptr);
}

TEST(ZaModelDataCache, InstalledCacheIsNotOwned)
{
    // Holds only as long as no earlier test leaves a cache installed.
    EXPECT_EQ(ZaGetModelDataCache(), nullptr);   // nothing installs one
    ZaStoreInModelDataCache(ZtStr("a.mdl"), ZaModelData());   // no cache: nothing happens

    StandInCache cache;
    cache.files["a.mdl"] = 1;
    ZaSetModelDataCache(&cache);
    EXPECT_EQ(ZaGetModelDataCache(), &cache);
    ZaStoreInModelDataCache(ZtStr("a.mdl"), dataWithBody("root"));
    ZaStoreInModelDataCache(ZtStr(), dataWithBody("root"));
    EXPECT_EQ(cache.entryCount(), 1u);
    EXPECT_NE(cache.lookup("a.mdl"), nullptr);

    {
        StandInCache other;
        ZaSetModelDataCache(&other);   // the first cache stays alive and untouched
        EXPECT_EQ(ZaGetModelDataCache(), &other);
        // The installed pointer is not owned, so it must be cleared before other goes out of
        // scope; otherwise it would dangle.
        ZaSetModelDataCache(nullptr);
    }
    EXPECT_EQ(ZaGetModelDataCache(), nullptr);
    EXPECT_EQ(cache.entryCount(), 1u);
}

TEST(ZaModelDataCache, DeletedThroughTheBaseClass)
{
    // Static because a local class cannot use an automatic variable of the function around it.
    static bool destroyed = false;
    struct Tracked : StandInCache
    {
        ~Tracked() override { destroyed = true; }
    };
    Tracked* tracked = new Tracked;
    tracked->files["a.mdl"] = 1;
    std::ostringstream log;
    tracked->store("a.mdl", dataWithBody("root"), log);
    ZaModelDataCache* base = tracked;
    delete base;
    EXPECT_TRUE(destroyed);
}

TEST(ZaModelDataCache, DefaultCacheUsesModificationTimes)
{
    ScratchDir scratch("mdcache");
    ASSERT_FALSE(scratch.path().empty());
    const std::string path = scratch.at("model.mdl");
    {
        std::ofstream f(path);
        f << "model\n";
    }
    // Setting the time explicitly keeps the test off the clock: two writes within one second could
    // otherwise leave equal stamps.
    struct utimbuf times = {1000000, 1000000};
    ASSERT_EQ(utime(path.c_str(), &times), 0);

    ZaDefaultModelDataCache cache;
    const ZaModelDataCache::FileStatus status = cache.fileStatus(path.c_str());
    EXPECT_FALSE(status.notOnDisk);
    EXPECT_EQ(status.timeStamp, 1000000);
    const ZaModelDataCache::FileStatus missing = cache.fileStatus(scratch.at("none.mdl").c_str());
    EXPECT_TRUE(missing.notOnDisk);
    EXPECT_EQ(missing.timeStamp, 0);
    EXPECT_TRUE(cache.fileStatus(nullptr).notOnDisk);

    std::ostringstream log;
    cache.store(path.c_str(), dataWithBody("root"), log);
    EXPECT_EQ(log.str(), "");
    EXPECT_NE(cache.lookup(path.c_str()), nullptr);

    times = {2000000, 2000000};
    ASSERT_EQ(utime(path.c_str(), &times), 0);
    EXPECT_EQ(cache.lookup(path.c_str()), nullptr);
    cache.store(path.c_str(), dataWithBody("again"), log);
    const ZaModelData* hit = cache.lookup(path.c_str());
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->bodies[0]->name, "again");

    std::remove(path.c_str());
    EXPECT_EQ(cache.lookup(path.c_str()), nullptr);
    cache.store(path.c_str(), ZaModelData(), log);
    EXPECT_EQ(log.str(), "Model " + path + " is not on disk\n");
}

} // namespace
