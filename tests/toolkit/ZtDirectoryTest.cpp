/*
 * Tests listing, searching and removing directories against real entries on disk. Every fixture
 * rests on ScratchTest, whose helpers take paths relative to a scratch root, so a test builds a
 * small tree, calls the toolkit with full paths and compares names. The listing fixture sets fixed
 * modification times to make time order predictable; the search fixture adds a link to a directory
 * to show where descent stops. Removal tests keep link targets outside the tree, so that following
 * a link would show up as lost files.
 */
#include "ZtDirectory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>
#include "TestSupport.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> texts(const ZtArray<ZtStr>& names)
{
    std::vector<std::string> out;
    for (int i = 0; i < names.count(); ++i)
        out.push_back(names[i].chars());
    return out;
}

// Takes a copy, so the caller's vector keeps its order.
std::vector<std::string> sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

// A scratch directory, removed with everything in it afterwards.
class ScratchTest : public testing::Test
{
protected:
    // With an empty root, at("a") would be "/a" and the helpers would write at the top of the file
    // system.
    void SetUp() override { ASSERT_FALSE(root.empty()); }

    std::string at(const std::string& relative) const { return root + "/" + relative; }

    // A time of 0 keeps the time the file system gave; other values are seconds since the epoch.
    // They are set after the stream, a temporary, has closed the file, because a later write would
    // move the modification time again.
    void file(const std::string& relative, long time = 0)
    {
        std::ofstream(at(relative)) << "x";
        if (time)
            setTime(relative, time);
    }
    // mkdir creates one level only, so parents come first: "d1" before "d1/d2".
    void dir(const std::string& relative, long time = 0)
    {
        ASSERT_EQ(::mkdir(at(relative).c_str(), 0755), 0) << relative;
        if (time)
            setTime(relative, time);
    }
    // The target goes into the link as given and need not exist; only the link's own place is
    // relative to the root.
    void link(const std::string& target, const std::string& relative)
    {
        ASSERT_EQ(::symlink(target.c_str(), at(relative).c_str()), 0) << relative;
    }
    // Sets access and modification time alike. utime follows links, so this would change a link's
    // target, not the link.
    void setTime(const std::string& relative, long time)
    {
        struct utimbuf times = {static_cast<time_t>(time), static_cast<time_t>(time)};
        ASSERT_EQ(::utime(at(relative).c_str(), &times), 0) << relative;
    }
    // Uses lstat, so a link counts as present even when its target is gone, and a removed link as
    // absent even when its target remains.
    bool exists(const std::string& relative) const
    {
        struct stat st;
        return ::lstat(at(relative).c_str(), &st) == 0;
    }

    // Has to stand before root: members are initialised in the order of declaration, and root is
    // read from scratch.
    ScratchDir scratch{"ztdir"};
    std::string root = scratch.path();
};

// ---------------------------------------------------------------------------------------
// Listings

class ZtListDirectoryTest : public ScratchTest
{
protected:
    // By time the entries run sub2 (500), a.cm (1000), c.txt (2000), b.cm (3000), sub (4000),
    // which differs from the order by name, so a sort by the wrong key shows.
    void SetUp() override
    {
        ScratchTest::SetUp();
        file("b.cm", 3000);
        file("a.cm", 1000);
        file("c.txt", 2000);
        dir("sub", 4000);
        dir("sub2", 500);
    }
};

TEST_F(ZtListDirectoryTest, KindsSelectEntries)
{
    struct Case
    {
        int kind;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {ZtDirFilesOnly, {"a.cm", "b.cm", "c.txt"}},
        {ZtDirAllEntries, {"a.cm", "b.cm", "c.txt", "sub", "sub2"}},
        {ZtDirDirectoriesOnly, {"sub", "sub2"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(texts(ZtListDirectory(root.c_str(), c.kind, ZtDirSortByName, nullptr)), c.expected)
            << "kind " << c.kind;
        // Unsorted: the same entries in directory order.
        EXPECT_EQ(sorted(texts(ZtListDirectory(root.c_str(), c.kind, ZtDirSortNone, nullptr))), c.expected)
            << "kind " << c.kind;
    }
}

TEST_F(ZtListDirectoryTest, SortOrders)
{
    struct Case
    {
        int sortKey;
        ZtDirDetails::SortOrder order;
        std::vector<std::string> expected;
    };
    // SortOrder(1) is descending and SortOrder(0) ascending. The default depends on the key:
    // newest first for time, as with 1, but ascending for names, so "sub" leads by time and "a.cm"
    // by name.
    const std::vector<Case> cases = {
        {ZtDirSortByTime, ZtDirDetails::SortOrder(), {"sub", "b.cm", "c.txt", "a.cm", "sub2"}},
        {ZtDirSortByTime, ZtDirDetails::SortOrder(0), {"sub2", "a.cm", "c.txt", "b.cm", "sub"}},
        {ZtDirSortByTime, ZtDirDetails::SortOrder(1), {"sub", "b.cm", "c.txt", "a.cm", "sub2"}},
        {ZtDirSortByName, ZtDirDetails::SortOrder(), {"a.cm", "b.cm", "c.txt", "sub", "sub2"}},
        {ZtDirSortByName, ZtDirDetails::SortOrder(1), {"sub2", "sub", "c.txt", "b.cm", "a.cm"}},
    };
    for (const Case& c : cases) {
        ZtDirDetails details;
        EXPECT_EQ(texts(details.listDirectory(root.c_str(), ZtDirAllEntries, c.sortKey, c.order, nullptr)),
                  c.expected)
            << "key " << c.sortKey << " order " << c.order.order << (c.order.useDefault ? " default" : "");
    }
}

TEST_F(ZtListDirectoryTest, StatsFollowTheirNames)
{
    ZtDirDetails details;
    details.listDirectory(root.c_str(), ZtDirAllEntries, ZtDirSortByTime, ZtDirDetails::SortOrder(0), nullptr);
    const std::vector<std::string> names = texts(details.names());
    ASSERT_EQ(details.stats().count(), static_cast<int>(names.size()));
    const std::vector<int64_t> times = {500, 1000, 2000, 3000, 4000};
    const std::vector<bool> isDirectory = {true, false, false, false, true};
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(details.stats()[static_cast<int>(i)].modificationTime, times[i]) << names[i];
        EXPECT_EQ(details.stats()[static_cast<int>(i)].isDirectory, isDirectory[i]) << names[i];
    }
}

TEST_F(ZtListDirectoryTest, PatternKeepsMatchingEntriesThatExist)
{
    // Both links match "*.cm", but only alias.cm leads to something; dangling.cm is dropped
    // because a pattern also requires the entry to exist.
    link(at("nowhere.cm"), "dangling.cm");
    link(at("a.cm"), "alias.cm");
    EXPECT_EQ(texts(ZtListDirectory(root.c_str(), ZtDirAllEntries, ZtDirSortByName, "*.cm")),
              (std::vector<std::string>{"a.cm", "alias.cm", "b.cm"}));
    // A '|' separates alternative patterns, and a trailing '/' on the directory makes no
    // difference.
    for (const std::string& directory : {root, root + "/"}) {
        EXPECT_EQ(texts(ZtListDirectory(directory.c_str(), ZtDirFilesOnly, ZtDirSortByName, "*.cm|*.txt")),
                  (std::vector<std::string>{"a.cm", "alias.cm", "b.cm", "c.txt"}))
            << directory;
    }
    EXPECT_EQ(texts(ZtListDirectory(root.c_str(), ZtDirDirectoriesOnly, ZtDirSortByName, "sub?")),
              (std::vector<std::string>{"sub2"}));
    // Without a pattern the link that leads nowhere is listed (as a file of time 0).
    EXPECT_EQ(texts(ZtListDirectory(root.c_str(), ZtDirFilesOnly, ZtDirSortByName, nullptr)),
              (std::vector<std::string>{"a.cm", "alias.cm", "b.cm", "c.txt", "dangling.cm"}));
}

TEST_F(ZtListDirectoryTest, FilterEntriesOfGivenNames)
{
    ZtDArray<ZtStr> given;
    for (const char* name : {"sub", "missing.cm", "b.cm", "a.cm", "c.txt"})
        given.append(ZtStr(name));
    ZtDirDetails details;
    // An entry that cannot be examined counts as a file; with a pattern it must exist.
    EXPECT_EQ(texts(details.filterEntries(root.c_str(), given, ZtDirFilesOnly, ZtDirSortByName, nullptr)),
              (std::vector<std::string>{"a.cm", "b.cm", "c.txt", "missing.cm"}));
    EXPECT_EQ(texts(details.filterEntries(root.c_str(), given, ZtDirFilesOnly, ZtDirSortByName, "*.cm")),
              (std::vector<std::string>{"a.cm", "b.cm"}));
    // No order is given, so time sorts newest first: 4000, 3000, 2000, 1000. Even "*" drops
    // missing.cm.
    EXPECT_EQ(texts(details.filterEntries(root.c_str(), given, ZtDirAllEntries, ZtDirSortByTime, "*")),
              (std::vector<std::string>{"sub", "b.cm", "c.txt", "a.cm"}));
}

TEST_F(ZtListDirectoryTest, MissingDirectoryListsEmpty)
{
    EXPECT_EQ(ZtListDirectory(at("absent").c_str(), ZtDirAllEntries, ZtDirSortByName, nullptr).count(), 0);
    EXPECT_EQ(ZtListDirectory(at("a.cm").c_str(), ZtDirAllEntries, ZtDirSortNone, "*").count(), 0);
    EXPECT_EQ(ZtListDirectory(nullptr, ZtDirAllEntries, ZtDirSortNone, nullptr).count(), 0);
}

TEST_F(ZtListDirectoryTest, UnknownSortKeyAborts)
{
    EXPECT_DEATH(ZtListDirectory(root.c_str(), ZtDirAllEntries, 3, nullptr), "Unknown sort by type\\.");
}

// ---------------------------------------------------------------------------------------
// Recursive search

class ZtFindFilesTest : public ScratchTest
{
protected:
    void SetUp() override
    {
        ScratchTest::SetUp();
        file("a.cm");
        file("e.txt");
        dir("d1");
        file("d1/b.cm");
        dir("d1/d2");
        file("d1/d2/c.cm");
        dir("d1/x.cm");
        file("d1/x.cm/inner.cm");
        link(at("d1"), "l.cm");   // a link to a directory: counted, not descended into
    }

    // Strips the root and its '/' so that expected paths can be written relative, after checking
    // that each result begins with them.
    std::vector<std::string> find(const char* pattern, int mode)
    {
        std::vector<std::string> out;
        for (const std::string& path : texts(ZtFindFiles(root.c_str(), pattern, mode))) {
            EXPECT_EQ(path.compare(0, root.size() + 1, root + "/"), 0) << path;
            out.push_back(path.substr(root.size() + 1));
        }
        return out;
    }
};

TEST_F(ZtFindFilesTest, Modes)
{
    struct Case
    {
        const char* pattern;
        int mode;
        std::vector<std::string> expected;
    };
    // Mode 0 finds non-directories, 1 both kinds, 2 directories only. The pattern tests the last
    // part of the path and does not limit descent: d1 fails "*.cm", yet d1/b.cm is found. l.cm
    // counts as a directory, so mode 0 omits it.
    const std::vector<Case> cases = {
        {"*.cm", 0, {"a.cm", "d1/b.cm", "d1/d2/c.cm", "d1/x.cm/inner.cm"}},
        {"*.cm", 1, {"a.cm", "d1/b.cm", "d1/d2/c.cm", "d1/x.cm", "d1/x.cm/inner.cm", "l.cm"}},
        {"*", 2, {"d1", "d1/d2", "d1/x.cm", "l.cm"}},
        {"d?", 2, {"d1", "d1/d2"}},
        {"*.txt", 2, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sorted(find(c.pattern, c.mode)), c.expected) << c.pattern << " mode " << c.mode;
}

TEST_F(ZtFindFilesTest, ContentsComeBeforeTheirDirectory)
{
    const std::vector<std::string> all = find("*", 1);
    auto index = [&](const std::string& path) {
        return std::find(all.begin(), all.end(), path) - all.begin();
    };
    // Eight files and directories from SetUp plus the link l.cm. index() gives 9 for a path not
    // found, so a missing entry must be ruled out before comparing.
    ASSERT_EQ(all.size(), 9u);
    EXPECT_LT(index("d1/d2/c.cm"), index("d1/d2"));
    EXPECT_LT(index("d1/d2"), index("d1"));
    EXPECT_LT(index("d1/x.cm/inner.cm"), index("d1/x.cm"));
    EXPECT_LT(index("d1/b.cm"), index("d1"));
}

TEST_F(ZtFindFilesTest, MissingOrPlainPathGivesNothing)
{
    EXPECT_EQ(ZtFindFiles(at("absent").c_str(), "*", 1).count(), 0);
    EXPECT_EQ(ZtFindFiles(at("a.cm").c_str(), "*", 1).count(), 0);
}

// ---------------------------------------------------------------------------------------
// Recursive removal

using ZtRemoveDirectoryTest = ScratchTest;

TEST_F(ZtRemoveDirectoryTest, RemovesTreeWithoutFollowingLinks)
{
    dir("keep");
    file("keep/precious");
    file("keep-file");
    dir("tree");
    file("tree/a");
    dir("tree/empty");
    dir("tree/deep");
    dir("tree/deep/er");
    file("tree/deep/er/b");
    // The first two links point outside the tree, where following them would destroy what must be
    // kept. The dangling one shows that a link is removed without needing its target.
    link(at("keep"), "tree/to-dir");
    link(at("keep-file"), "tree/deep/to-file");
    link(at("nowhere"), "tree/dangling");

    EXPECT_TRUE(ZtRemoveDirectory(at("tree").c_str()));
    EXPECT_FALSE(exists("tree"));
    EXPECT_TRUE(exists("keep/precious"));
    EXPECT_TRUE(exists("keep-file"));
}

// A path ending in '/' normally resolves through the link to the directory behind it, so alias2
// checks that even then the link goes and the target stays.
TEST_F(ZtRemoveDirectoryTest, PathThatIsALinkIsRemovedAsALink)
{
    dir("target");
    file("target/precious");
    link(at("target"), "alias");
    link(at("target"), "alias2");

    EXPECT_TRUE(ZtRemoveDirectory(at("alias").c_str()));
    EXPECT_FALSE(exists("alias"));
    EXPECT_TRUE(ZtRemoveDirectory((at("alias2") + "/").c_str()));   // a trailing '/' too
    EXPECT_FALSE(exists("alias2"));
    EXPECT_TRUE(exists("target/precious"));
}

TEST_F(ZtRemoveDirectoryTest, RefusesWhatIsNoDirectory)
{
    file("plain");
    link(at("plain"), "to-plain");
    link(at("nowhere"), "dangling");
    // Two of these are links, but neither leads to a directory; unlike a link to a directory they
    // are refused, and to-plain stays in place.
    for (const char* name : {"absent", "plain", "to-plain", "dangling"}) {
        EXPECT_FALSE(ZtRemoveDirectory(at(name).c_str())) << name;
    }
    EXPECT_TRUE(exists("plain"));
    EXPECT_TRUE(exists("to-plain"));
    EXPECT_FALSE(ZtRemoveDirectory(nullptr));
    EXPECT_FALSE(ZtRemoveDirectory(""));
}

// The child takes write permission from locked, so the file in it cannot be deleted. It exits with
// 0 only if the removal returned false and both locked/file and other are still there; 1 means the
// removal did otherwise, 2 to 4 that the setup failed.
TEST_F(ZtRemoveDirectoryTest, StopsAtTheFirstFailure)
{
    // Permission checks apply only without root, so the removal runs in a child that
    // gives root up, inside a directory of its own.
    EXPECT_EXIT(
        {
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
                // The group is changed first, since setgid would fail once setuid has given root
                // up.
                std::cerr << "could not drop privileges\n";
                std::exit(2);
            }
            char base[] = "/tmp/ztdir-child-XXXXXX";
            if (!mkdtemp(base))
                std::exit(3);
            std::string top = std::string(base) + "/tree";
            std::string locked = top + "/locked";
            bool made = ::mkdir(top.c_str(), 0755) == 0 && ::mkdir(locked.c_str(), 0755) == 0;
            std::ofstream(locked + "/file") << "x";
            std::ofstream(top + "/other") << "x";
            made = made && ::chmod(locked.c_str(), 0555) == 0;
            bool removed = ZtRemoveDirectory(top.c_str());
            struct stat st;
            bool left = ::stat((locked + "/file").c_str(), &st) == 0 && ::stat((top + "/other").c_str(), &st) == 0;
            ::chmod(locked.c_str(), 0755);
            fs::remove_all(base);
            if (!made) {
                // The tree is already gone here: locked got its write permission back first,
                // because remove_all could not empty it otherwise.
                std::cerr << "could not build the tree\n";
                std::exit(4);
            }
            std::exit(!removed && left ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
