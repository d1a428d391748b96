// Directory listings (entries chosen by kind and wildcard pattern, sorted by name or by
// modification time), the recursive file search and the recursive directory removal.
#ifndef ZTDIRECTORY_H
#define ZTDIRECTORY_H

#include <cstdint>

#include "ZtArray.h"
#include "ZtStr.h"

// Kinds of entries listed.
enum ZtDirKind {
    ZtDirFilesOnly = 0,   // everything that is not a directory
    ZtDirAllEntries = 1,
    ZtDirDirectoriesOnly = 2
};

// Sort keys. Any other key writes "Unknown sort by type." to standard error and aborts.
enum ZtDirSortKey {
    ZtDirSortNone = 0,    // directory order
    ZtDirSortByName = 1,  // ZtCompareLocale
    ZtDirSortByTime = 2   // modification time
};

// One listing: the entry names and, in step with them, what was learnt about each entry.
class ZtDirDetails
{
public:
    struct FileStats
    {
        int64_t modificationTime;   // seconds; 0 when not examined or examination failed
        bool isDirectory;
    };

    // order 0 ascending, 1 descending; with useDefault the key's default order applies:
    // ascending for names, descending (newest first) for times.
    struct SortOrder
    {
        SortOrder() : order(0), useDefault(true) {}
        explicit SortOrder(int o) : order(o), useDefault(false) {}
        int order;
        bool useDefault;
    };

    ZtDirDetails() {}

    // The entries of the directory except "." and "..", selected by kind, kept when
    // their name matches the wildcard pattern (case matters; null: every name), and
    // sorted. A directory that cannot be opened lists as empty. Entries are examined
    // (stat, links followed) for kinds 0 and 2 and for sorting by time; one that cannot
    // be examined counts as a file with time 0. Returns names().
    const ZtDArray<ZtStr>& listDirectory(const char* directory, int kind, int sortKey,
                                         const SortOrder& order, const char* pattern);
    // The selection, filtering and sorting of listDirectory applied to the given entry
    // names of the directory, with the default order.
    const ZtDArray<ZtStr>& filterEntries(const char* directory, const ZtArray<ZtStr>& entries,
                                         int kind, int sortKey, const char* pattern);

    const ZtDArray<ZtStr>& names() const { return names_; }
    const ZtDArray<FileStats>& stats() const { return stats_; }   // one per name

private:
    void select(const char* directory, const ZtArray<ZtStr>& entries, int kind, int sortKey,
                const SortOrder& order, const char* pattern);

    ZtDArray<ZtStr> names_;
    ZtDArray<FileStats> stats_;
};

// The entries of a directory with the sort key's default order; see
// ZtDirDetails::listDirectory.
ZtDArray<ZtStr> ZtListDirectory(const char* directory, int kind, int sortKey, const char* pattern);

// Full paths of the entries below the directory whose names match the wildcard pattern
// (case matters), depth first: mode 0 files, 1 files and directories, 2 directories. A
// directory's matching contents come before the directory itself. Links to directories
// count as directories but are not descended into. Empty when the directory does not
// exist or is no directory.
ZtDArray<ZtStr> ZtFindFiles(const char* directory, const char* pattern, int mode);

// Removes the directory with everything in it; true on success. Links are never
// followed: links inside are removed as links, and a path that is itself a link to a
// directory is removed as a link, its target untouched. False for a path that does not
// exist or is no directory, and at the first removal that fails (what was not yet
// removed stays). ZtRemoveDirectory(const ZtStr&) of ZtFile.h removes an empty
// directory only.
bool ZtRemoveDirectory(const char* path);

#endif
