/*
 * Lists directories with filtering and sorting, searches trees by name pattern and removes whole
 * trees. listDirectory reads the names and then passes them to select, which filterEntries enters
 * directly with names from its caller. Each select call replaces the object's names_ and stats_,
 * and the references returned point to names_, so a later listing on the same object changes what
 * they show. The search builds paths and recurses through ZtListDirectory, while the removal works
 * on open descriptors and names relative to them.
 */
#include "ZtDirectory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <iostream>

#include "ZtDiagnostics.h"
#include "ZtFatal.h"
#include "ZtFile.h"
#include "ZtStrMatcher.h"

namespace {

// Holds a name and its stats together so that sorting moves both; select splits them into the two
// parallel arrays afterwards.
struct Entry
{
    ZtStr name;
    ZtDirDetails::FileStats stats;
};

int compareNames(Entry* a, Entry* b)
{
    return ZtCompareLocale(&a->name, &b->name);
}

int compareTimes(Entry* a, Entry* b)
{
    int64_t ta = a->stats.modificationTime;
    int64_t tb = b->stats.modificationTime;
    // Compared rather than subtracted, because a 64-bit difference may not fit the int returned.
    return ta < tb ? -1 : (ta > tb ? 1 : 0);
}

void checkSortKey(int sortKey)
{
    if (sortKey != ZtDirSortNone && sortKey != ZtDirSortByName && sortKey != ZtDirSortByTime) {
        ZtFatal("Unknown sort by type.");
    }
}

bool isDot(const char* name)
{
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

// The names in an open directory stream except "." and ".."; the stream is closed.
ZtDArray<ZtStr> readNames(DIR* dir)
{
    ZtDArray<ZtStr> names;
    while (const struct dirent* entry = readdir(dir)) {
        // The name is copied because readdir may overwrite its entry on the next call and closedir
        // ends its life.
        if (!isDot(entry->d_name))
            names.append(ZtStr(entry->d_name));
    }
    closedir(dir);
    return names;
}

// The directory, a '/' unless it already ends in one, and the name.
ZtStr entryPath(const char* directory, const ZtStr& name)
{
    ZtStr path(directory);
    // "a" and "b" give "a/b", while "/" and "b" give "/b".
    if (path.length() == 0 || path.chars()[path.length() - 1] != '/')
        path = path + "/";
    return path + name;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Listings

void ZtDirDetails::select(const char* directory, const ZtArray<ZtStr>& entries, int kind,
                          int sortKey, const SortOrder& order, const char* pattern)
{
    checkSortKey(sortKey);
    // Both results are emptied before entries is read, so entries must be an array other than this
    // object's own names_.
    names_.resize(0);
    stats_.resize(0);

    // Spares one stat call per entry when neither the kind nor the order needs it; the stats then
    // keep their initial 0 and false.
    bool examine = kind == ZtDirFilesOnly || kind == ZtDirDirectoriesOnly || sortKey == ZtDirSortByTime;
    ZtStrMatcher matcher;
    if (pattern)
        matcher.setPattern(pattern, true, false);

    ZtDArray<Entry> kept;
    for (int i = 0; i < entries.count(); ++i) {
        Entry entry = {entries[i], {0, false}};
        if (examine) {
            ZtStr path = ZtStr(directory) + "/" + entry.name;
            struct stat st;
            // When stat fails, as for a link whose target is gone, the initial values stay: the
            // entry passes as a file and is dropped from a listing of directories only.
            if (::stat(path.chars(), &st) == 0) {
                entry.stats.modificationTime = static_cast<int64_t>(st.st_mtime);
                entry.stats.isDirectory = S_ISDIR(st.st_mode);
            }
            if (kind == ZtDirFilesOnly && entry.stats.isDirectory)
                continue;
            if (kind == ZtDirDirectoriesOnly && !entry.stats.isDirectory)
                continue;
        }
        if (pattern) {
            // With a pattern, a name for which ZtFileExists answers false is dropped too; without
            // one, such a name can stay in the list.
            if (!ZtFileExists(entryPath(directory, entry.name).chars()) ||
                !matcher.matches(entry.name.chars()))
                continue;
        }
        kept.append(entry);
    }

    int direction = order.order;
    if (sortKey == ZtDirSortByName) {
        if (order.useDefault)
            direction = 0;
        kept.sort(compareNames, direction, 0, kept.count() - 1);
    } else if (sortKey == ZtDirSortByTime) {
        // compareTimes puts older entries first, so the descending direction lists times 100 and
        // 200 as 200, 100.
        if (order.useDefault)
            direction = 1;
        kept.sort(compareTimes, direction, 0, kept.count() - 1);
    }

    names_.resize(kept.count());
    stats_.resize(kept.count());
    for (int i = 0; i < kept.count(); ++i) {
        names_[i] = kept[i].name;
        stats_[i] = kept[i].stats;
    }
}

const ZtDArray<ZtStr>& ZtDirDetails::listDirectory(const char* directory, int kind, int sortKey,
                                                   const SortOrder& order, const char* pattern)
{
    // Checked here as well as in select, so that an unknown key ends the process before any
    // directory is opened.
    checkSortKey(sortKey);
    ZtDArray<ZtStr> entries;
    if (directory) {
        if (DIR* dir = opendir(directory))
            entries = readNames(dir);
    }
    // Runs even for a null or unopenable directory, which clears the results of an earlier
    // listing.
    select(directory, entries, kind, sortKey, order, pattern);
    return names_;
}

const ZtDArray<ZtStr>& ZtDirDetails::filterEntries(const char* directory, const ZtArray<ZtStr>& entries,
                                                   int kind, int sortKey, const char* pattern)
{
    select(directory, entries, kind, sortKey, SortOrder(), pattern);
    return names_;
}

ZtDArray<ZtStr> ZtListDirectory(const char* directory, int kind, int sortKey, const char* pattern)
{
    // The listing lives in this local object, so the result is returned by value and not as a
    // reference.
    ZtDirDetails details;
    return details.listDirectory(directory, kind, sortKey, ZtDirDetails::SortOrder(), pattern);
}

// ---------------------------------------------------------------------------------------
// Recursive search

namespace {

void findIn(const ZtStr& directory, const ZtStrMatcher& matcher, int mode, ZtDArray<ZtStr>& found)
{
    // No pattern is given here, because directories whose own names do not match must still be
    // searched.
    ZtDArray<ZtStr> entries = ZtListDirectory(directory.chars(), ZtDirAllEntries, ZtDirSortNone, nullptr);
    for (int i = 0; i < entries.count(); ++i) {
        ZtStr path = entryPath(directory.chars(), entries[i]);
        struct stat st;
        bool isDirectory = ::stat(path.chars(), &st) == 0 && S_ISDIR(st.st_mode);
        if (isDirectory) {
            struct stat own;
            // stat above follows links, so a link to a directory arrives here as a directory. Not
            // descending into it keeps a link to a parent directory from causing endless
            // recursion.
            bool isLink = ::lstat(path.chars(), &own) == 0 && S_ISLNK(own.st_mode);
            if (!isLink)
                findIn(path, matcher, mode, found);
            if (mode != 0 && matcher.matches(entries[i].chars()))
                found.append(path);
        } else if (mode != 2 && matcher.matches(entries[i].chars())) {
            found.append(path);
        }
    }
}

}  // namespace

ZtDArray<ZtStr> ZtFindFiles(const char* directory, const char* pattern, int mode)
{
    ZtDArray<ZtStr> found;
    if (!directory || !ZtIsDirectory(directory, true))
        return found;
    ZtStrMatcher matcher;
    matcher.setPattern(pattern, true, false);
    findIn(ZtStr(directory), matcher, mode, found);
    return found;
}

// ---------------------------------------------------------------------------------------
// Recursive removal, through directory descriptors so that no link is ever followed,
// not even one that replaces a directory while the removal runs.

namespace {

// Empties the directory but leaves directoryFd open for the caller to close. Returns false at the
// first failure, with earlier removals already done.
bool removeContents(int directoryFd)
{
    // readNames closes the stream it is given together with its descriptor, so it gets a
    // duplicate; directoryFd is still needed for the calls below.
    int readFd = fcntl(directoryFd, F_DUPFD_CLOEXEC, 0);
    if (readFd < 0)
        return false;
    DIR* dir = fdopendir(readFd);
    if (!dir) {
        close(readFd);
        return false;
    }
    // The names are collected completely before anything is removed, so no removal happens during
    // a running readdir.
    ZtDArray<ZtStr> names = readNames(dir);

    ZtDArray<bool> isDirectory;
    isDirectory.resize(names.count(), false);
    for (int i = 0; i < names.count(); ++i) {
        struct stat st;
        // Without following links, a link to a directory counts as a non-directory and is unlinked
        // in the last loop. An entry that cannot be examined also goes there, where unlinkat
        // decides.
        isDirectory[i] = fstatat(directoryFd, names[i].chars(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                         S_ISDIR(st.st_mode);
    }
    for (int i = 0; i < names.count(); ++i) {
        if (!isDirectory[i])
            continue;
        // O_NOFOLLOW is needed again because the entry may have become a link since it was
        // examined; the open then fails and the removal stops.
        int sub = openat(directoryFd, names[i].chars(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0)
            return false;
        bool emptied = removeContents(sub);
        close(sub);
        // AT_REMOVEDIR accepts only an empty directory, so the contents must have gone first.
        if (!emptied || unlinkat(directoryFd, names[i].chars(), AT_REMOVEDIR) != 0)
            return false;
    }
    for (int i = 0; i < names.count(); ++i) {
        if (!isDirectory[i] && unlinkat(directoryFd, names[i].chars(), 0) != 0)
            return false;
    }
    return true;
}

}  // namespace

bool ZtRemoveDirectory(const char* path)
{
    if (!path || !*path)
        return false;
    // A trailing '/' would make the calls below resolve a link named by the path.
    ZtStr own(path);
    // "dir//" becomes "dir"; the length test keeps "/" from shrinking to an empty path.
    while (own.length() > 1 && own.chars()[own.length() - 1] == '/')
        own = own.dropRight(1);

    struct stat st;
    if (::lstat(own.chars(), &st) != 0)
        return false;
    if (S_ISLNK(st.st_mode)) {
        struct stat target;
        // A link is removed only when it leads to a directory; one to a file or to a missing
        // target is refused and stays.
        if (::stat(own.chars(), &target) != 0 || !S_ISDIR(target.st_mode))
            return false;
        return ::unlink(own.chars()) == 0;
    }
    if (!S_ISDIR(st.st_mode))
        return false;
    // The flags repeat the lstat checks at the moment of opening, in case the path was replaced in
    // between.
    int fd = ::open(own.chars(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool emptied = removeContents(fd);
    ::close(fd);
    // The directory itself goes last and by path, and only after everything in it was removed.
    return emptied && ::rmdir(own.chars()) == 0;
}
