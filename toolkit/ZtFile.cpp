/*
 * Wraps the POSIX file calls and the path handling built on them: queries, path text, creation,
 * copying, and checks that explain a refusal. Path functions work on text alone, apart from the
 * current directory and the final realpath, and build on the base and directory names. Queries
 * answer false or 0 on failure, while the checks add messages to a status chain, cause first and
 * consequence after. Opening for reading is split in two: one helper opens without waiting,
 * another examines the resulting descriptor and reports. Several functions fall back to a ".gz" or
 * ".Z" sibling when the plain name is missing.
 */
#include "ZtFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <unistd.h>
#include <utime.h>

#include "ZtStatus.h"

namespace {

// Reached through the two accessors below; the creat and mkdir calls in this file pass modes of
// their own.
int defaultFileMode = 0666;

std::string textOf(const ZtStr& s)
{
    return std::string(s.chars(), static_cast<size_t>(s.length()));
}

ZtStr strOf(const std::string& s)
{
    return ZtStr(s.c_str(), static_cast<int>(s.size()));
}

// Fills info only when it returns true, so callers test the result before reading a field.
// Symbolic links are followed.
bool statPath(const char* path, struct stat* info)
{
    return path && ::stat(path, info) == 0;
}

bool endsWith(const std::string& s, const char* suffix)
{
    size_t n = std::strlen(suffix);
    // The size test comes first because the subtraction would wrap around for a text shorter than
    // the suffix.
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// Step 2 of the base and directory names: one trailing '/', or else one trailing '\'.
std::string dropTrailingSeparator(const std::string& path)
{
    // Takes off one separator at most: "a/" becomes "a", but "a//" becomes "a/".
    if (!path.empty() && (path.back() == '/' || path.back() == '\\'))
        return path.substr(0, path.size() - 1);
    return path;
}

size_t lastSeparator(const std::string& path)
{
    // A backslash counts only when the text has no slash at all: "a\b" splits at 1, and "a/b\c"
    // also at 1, not at 3.
    size_t at = path.rfind('/');
    if (at == std::string::npos)
        at = path.rfind('\\');
    return at;
}

std::string systemErrorText(int error)
{
    // ZtStrError hands over an allocated text, which is freed once it has been copied into the
    // string.
    char* text = ZtStrError(error);
    std::string copy = text ? text : "";
    std::free(text);
    return copy;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// ZtPath

int64_t ZtPath::updateTime(bool resolveCompressed)
{
    time_ = ZtFileModificationTime(path_.chars(), resolveCompressed);
    return time_;
}

bool ZtPath::isModified(bool resolveCompressed) const
{
    if (path_.isNull())
        return false;
    // Any difference counts, an older time included. A file that can no longer be opened gives 0
    // and so differs from a nonzero stored time. The flag should match the one given to
    // updateTime, or the times of two different files may be compared.
    return ZtFileModificationTime(path_.chars(), resolveCompressed) != time_;
}

void ZtSetDefaultFileMode(int mode)
{
    defaultFileMode = mode;
}

int ZtDefaultFileMode()
{
    return defaultFileMode;
}

// ---------------------------------------------------------------------------------------
// Existence, access, type

bool ZtFileExists(const char* path)
{
    return path && ::access(path, F_OK) == 0;
}

bool ZtIsReadable(const char* path)
{
    return path && ::access(path, R_OK) == 0;
}

bool ZtIsWritable(const char* path)
{
    return path && ::access(path, W_OK) == 0;
}

bool ZtIsExecutable(const char* path)
{
    return path && ::access(path, X_OK) == 0;
}

bool ZtFileExists(const ZtStr& path, bool resolveCompressed)
{
    // The temporary made by ZtResolveCompressedPath lives until the end of the full expression, so
    // its chars() stay valid throughout the inner call.
    return ZtFileExists(resolveCompressed ? ZtResolveCompressedPath(path.chars()).chars() : path.chars());
}

bool ZtIsReadable(const ZtStr& path, bool resolveCompressed)
{
    return ZtIsReadable(resolveCompressed ? ZtResolveCompressedPath(path.chars()).chars() : path.chars());
}

bool ZtIsWritable(const ZtStr& path, bool resolveCompressed)
{
    return ZtIsWritable(resolveCompressed ? ZtResolveCompressedPath(path.chars()).chars() : path.chars());
}

bool ZtIsDirectory(const char* path, bool followLinks)
{
    struct stat info;
    if (!path)
        return false;
    // Without followLinks a link that leads to a directory is examined as a link and gives false.
    int result = followLinks ? ::stat(path, &info) : ::lstat(path, &info);
    return result == 0 && S_ISDIR(info.st_mode);
}

bool ZtIsSymlink(const ZtStr& path)
{
    struct stat info;
    // lstat is needed here, since stat would describe the link's target.
    return ::lstat(path.chars(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool ZtIsFifo(const char* path)
{
    struct stat info;
    return statPath(path, &info) && S_ISFIFO(info.st_mode);
}

bool ZtIsExecutableFile(const char* path)
{
    struct stat info;
    // Looks at the owner's execute bit of a regular file, whoever runs the program; ZtIsExecutable
    // asks about this process instead and accepts directories.
    return statPath(path, &info) && S_ISREG(info.st_mode) && (info.st_mode & S_IXUSR);
}

bool ZtHasFileOrDirectoryType(const char* path)
{
    struct stat info;
    return statPath(path, &info) && (info.st_mode & (0100000 | 0040000)) != 0;
}

int64_t ZtFileSize(const char* path)
{
    struct stat info;
    // A result of 0 stands for an empty file and for one that cannot be examined.
    return statPath(path, &info) ? static_cast<int64_t>(info.st_size) : 0;
}

int64_t ZtFileModificationTime(const char* path, bool resolveCompressed)
{
    if (!path)
        return 0;
    ZtStr chosen = resolveCompressed ? ZtResolveCompressedPath(path) : ZtStr(path);
    // Non-blocking, so that a named pipe without a writer does not hang the query.
    int fd = ::open(chosen.chars(), O_RDONLY | O_NONBLOCK);
    // The time is taken through a descriptor, so a file that exists but may not be read gives 0,
    // just as a missing one does.
    if (fd < 0)
        return 0;
    struct stat info;
    int64_t seconds = ::fstat(fd, &info) == 0 ? static_cast<int64_t>(info.st_mtime) : 0;
    ::close(fd);
    return seconds;
}

// ---------------------------------------------------------------------------------------
// Compression suffixes

ZtStr ZtResolveCompressedPath(const char* path)
{
    // The plain name wins when it exists, then ".gz", then ".Z". With "a.ps" missing and "a.ps.Z"
    // present the answer is "a.ps.Z"; with none of them present the name comes back unchanged.
    if (ZtFileExists(path))
        return ZtStr(path);
    std::string base = path ? path : "";
    for (const char* suffix : {".gz", ".Z"}) {
        std::string candidate = base + suffix;
        if (ZtFileExists(candidate.c_str()))
            return strOf(candidate);
    }
    return ZtStr(path);
}

// Works on the text alone and does not look for the file: "x.ps.gz" gives "x.ps" and the suffix
// ".gz", dot included. A name without a known suffix comes back whole, and suffix may be null.
ZtStr ZtStripCompressionSuffix(const char* path, ZtStr* suffix)
{
    std::string text = path ? path : "";
    if (text.size() < 3)
        return ZtStr(path);
    for (const char* known : {".gz", ".Z"}) {
        if (endsWith(text, known)) {
            if (suffix)
                *suffix = known;
            return strOf(text.substr(0, text.size() - std::strlen(known)));
        }
    }
    if (suffix)
        *suffix = ZtStr();
    return ZtStr(path);
}

// Judges by the name, which must have at least one character before the suffix: "a.gz" is "gz",
// while ".gz" alone is nothing. The kind is given without its dot and is left untouched when there
// is no match.
bool ZtCompressionKind(const std::string& path, ZtStr* kind)
{
    const char* found = nullptr;
    if (path.size() > 2 && endsWith(path, ".Z"))
        found = "Z";
    else if (path.size() >= 4 && endsWith(path, ".gz"))
        found = "gz";
    else if (path.size() >= 6 && endsWith(path, ".jpeg"))
        found = "jpeg";
    if (found && kind)
        *kind = found;
    return found != nullptr;
}

// ---------------------------------------------------------------------------------------
// Path text

ZtStr ZtBaseName(const char* path)
{
    if (!path || !*path)
        return ZtStr();
    std::string text = path;
    std::string trimmed = dropTrailingSeparator(text);
    // Looks for the separator after the trailing one is dropped: "/usr/lib/" is cut to "/usr/lib"
    // and gives "lib".
    size_t at = lastSeparator(trimmed);
    if (at != std::string::npos)
        return strOf(trimmed.substr(at + 1));
    if (trimmed.empty())
        return ZtStr(path);   // a single separator
    return strOf(trimmed);
}

ZtStr ZtDirName(const char* path)
{
    // The root has no directory above it. The null answer is what stops the upward loops in
    // ZtAbsolutePath and ZtMakeDirectories.
    if (!path || !*path || std::strcmp(path, "/") == 0)
        return ZtStr();
    std::string trimmed = dropTrailingSeparator(path);
    size_t at = lastSeparator(trimmed);
    // A bare name such as "file" has no directory part and gives null, not ".".
    if (at == std::string::npos)
        return ZtStr();
    // The separator is the first character, so cutting before it would leave nothing: "/usr" has
    // the directory "/".
    if (at == 0)
        return ZtStr("/");
    return strOf(trimmed.substr(0, at));
}

void ZtSplitPath(const char* path, ZtStr* directory, ZtStr* name, ZtStr* extension)
{
    // The outputs are cleared first, so a part that is not found does not keep a value from an
    // earlier call. Each output may be null when the caller does not want it.
    if (directory)
        *directory = ZtStr();
    if (name)
        *name = ZtStr();
    if (extension)
        *extension = ZtStr();
    if (!path)
        return;
    std::string rest = path;
    ZtStr dir = ZtDirName(path);
    if (!dir.isNull()) {
        // The directory is the front of the path, so the search finds it at 0. For "/a/b.tar.gz"
        // erasing "/a" leaves "/b.tar.gz", and dropping the slash leaves "b.tar.gz". For "/x.c"
        // the directory is the slash itself, and there is none left to drop.
        size_t at = rest.find(dir.chars());
        if (at != std::string::npos)
            rest.erase(at, static_cast<size_t>(dir.length()));
        if (!rest.empty() && rest[0] == '/')
            rest.erase(0, 1);
        if (directory)
            *directory = dir;
    }
    // The last dot divides: "b.tar.gz" gives the name "b.tar" and the extension "gz". A leading
    // dot divides too, so ".rc" has an empty name and the extension "rc".
    size_t dot = rest.rfind('.');
    if (dot != std::string::npos) {
        if (name)
            *name = strOf(rest.substr(0, dot));
        if (extension)
            *extension = strOf(rest.substr(dot + 1));
    } else if (!rest.empty() && name) {
        *name = strOf(rest);
    }
}

ZtStr ZtJoinPath(const ZtStr& directory, const ZtStr& name)
{
    std::string dir = textOf(directory);
    // An empty directory must not add a slash, which would turn a relative name into one under the
    // root.
    if (dir.empty())
        return strOf(textOf(name));
    // A slash is added only when missing: "a" and "a/" joined with "b" both give "a/b".
    if (dir.back() != '/')
        dir += '/';
    return strOf(dir + textOf(name));
}

ZtStr ZtJoinPath(const ZtStr& directory, const ZtStr& baseName, const ZtStr& extension)
{
    // The dot is put in even when the extension is empty.
    return ZtJoinPath(directory, strOf(textOf(baseName) + "." + textOf(extension)));
}

bool ZtIsAbsolutePath(const ZtStr& path)
{
    return path.length() > 0 && path.chars()[0] == '/';
}

ZtStr ZtCurrentDirectory(ZtStatusChain* status)
{
    static const char kFailure[] = "Could not get absolute path of current working directory.\n";
    char buffer[4096];
    // Linux can return a text that does not begin with a slash when the directory lies outside the
    // process's root, so success alone is not enough.
    if (::getcwd(buffer, sizeof buffer) && buffer[0] == '/')
        return ZtStr(buffer);
    // The chain decides how failure ends: with one the error is recorded and null returned,
    // without one the process exits with status 1.
    if (status) {
        status->error(ZtStr(kFailure));
        return ZtStr();
    }
    std::cerr << kFailure;
    std::cerr.flush();
    std::exit(1);
}

ZtStr ZtAbsolutePath(const char* path, const char* base, ZtStatusChain* status)
{
    ZtStr baseText(base);
    if (!base) {
        baseText = ZtCurrentDirectory(status);
        if (baseText.isNull()) {
            if (status)
                status->error("Unable to determine absolute path for \"%s\".", path ? path : "");
            return ZtStr();
        }
    }
    std::string full = path ? path : "";
    // A relative path is put behind the base; an absolute one ignores it.
    if (full.empty() || full[0] != '/')
        full = textOf(baseText) + "/" + full;

    // Peel base names off the end down to the root, then rebuild from the root. Done in
    // a loop so that the path's length never decides the depth of a recursion.
    std::vector<std::string> names;
    std::string rest = full;
    // For "/a/b/../c" this collects c, .., b, a and leaves "/" in rest. Each round shortens rest,
    // so the loop ends at the root or at a name without a directory.
    while (rest != "/") {
        ZtStr d = ZtDirName(rest.c_str());
        if (d.isNull())
            break;   // only a relative base leaves a first name without a directory
        names.push_back(textOf(ZtBaseName(rest.c_str())));
        rest = textOf(d);
    }
    std::string answer = rest;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        const std::string& name = *it;
        // Repeated slashes can yield empty names: "/a///b" gives "b", an empty name and "a". Those
        // and "." add nothing to the answer.
        if (name.empty() || name == ".")
            continue;
        // Resolved in the text, without looking at symbolic links: having built "/a/b", ".."
        // returns to "/a", and the c that follows gives "/a/c".
        if (name == "..") {
            ZtStr parent = ZtDirName(answer.c_str());
            if (parent.isNull())
                return ZtStr();   // above the root
            answer = textOf(parent);
            continue;
        }
        // At the root the answer already ends in a slash, and a second one would give "//a".
        if (answer.back() != '/')
            answer += '/';
        answer += name;
    }
    if (status && status->lastIsError())
        return ZtStr();
    return strOf(answer);
}

ZtStr ZtAbsolutePath(const char* path)
{
    return ZtAbsolutePath(path, nullptr, nullptr);
}

ZtStr ZtAbsolutePath(const char* path, const char* base)
{
    return ZtAbsolutePath(path, base, nullptr);
}

ZtStr ZtAbsolutePath(const char* path, ZtStatusChain* status)
{
    return ZtAbsolutePath(path, nullptr, status);
}

bool ZtChangeDirectory(const ZtStr& path)
{
    // Changes the directory of the whole process, and with it the meaning of relative paths and
    // the results of ZtAbsolutePath without a base.
    return ::chdir(path.chars()) == 0;
}

// ---------------------------------------------------------------------------------------
// Creating and removing

FILE* ZtOpenFile(const char* path, const char* mode)
{
    return std::fopen(path, mode);
}

// Creates one level; the parent must exist. The message is filled only for causes that have no
// code of their own.
ZtMakeDirResult ZtMakeDirectory(const ZtStr& path)
{
    ZtMakeDirResult result{ZtMakeDirCreated, ZtStr()};
    if (::mkdir(path.chars(), 0777) == 0)
        return result;
    // Saved at once, because later calls may overwrite errno.
    int error = errno;
    if (error == EEXIST) {
        // Says that the name is taken, not that a directory has it.
        result.code = ZtMakeDirExists;
    } else if (error == EACCES) {
        result.code = ZtMakeDirAccessDenied;
    } else {
        result.code = ZtMakeDirFailed;
        result.message = strOf(systemErrorText(error));
    }
    return result;
}

bool ZtMakeDirectories(const ZtStr& path, ZtStr* message)
{
    // The missing directories from the path up to the first that exists (or to the top
    // of a relative path), created top down.
    std::vector<std::string> missing;
    std::string current = textOf(path);
    // For "a/b/c" with only "a" present this collects "a/b/c" and "a/b", then stops at "a".
    // Walking the list backwards afterwards creates "a/b" before "a/b/c".
    while (true) {
        if (ZtFileExists(current.c_str())) {
            // A file in the way is found before anything is created, so nothing has to be undone.
            if (!ZtIsDirectory(current.c_str(), true)) {
                if (message)
                    *message = strOf(current + " already exists, but is not a directory.");
                return false;
            }
            break;
        }
        missing.push_back(current);
        ZtStr parent = ZtDirName(current.c_str());
        // The top of a relative path was reached; its first name is created in the current
        // directory.
        if (parent.isNull() || parent.length() == 0)
            break;
        current = textOf(parent);
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        const std::string& dir = *it;
        // A failed mkdir does not end the work by itself, because another process may have made
        // the directory meanwhile. The message can therefore be set although the result is true,
        // and should be read only after false.
        if (::mkdir(dir.c_str(), 0777) != 0 && message) {
            int error = errno;
            if (error == EACCES) {
                ZtStr parent = ZtDirName(dir.c_str());
                *message = strOf((parent.isNull() ? std::string(".") : textOf(parent)) + " is not writable.");
            } else if (error == EEXIST) {
                *message = strOf(dir + " already exists.");
            } else {
                *message = strOf(dir + " " + systemErrorText(error));
            }
        }
        // This decides success: what counts is that a directory stands there now, whoever created
        // it.
        if (!ZtIsDirectory(dir.c_str(), true))
            return false;
    }
    return true;
}

bool ZtRemoveDirectory(const ZtStr& path)
{
    return ::rmdir(path.chars()) == 0;
}

bool ZtMakeSymlink(const ZtStr& target, const ZtStr& link)
{
    return ::symlink(target.chars(), link.chars()) == 0;
}

bool ZtRemoveFile(const char* path)
{
    // unlink takes away the name itself, so for a symbolic link the target stays.
    return path && ::unlink(path) == 0;
}

// Copies the contents, not the permissions or times. After a failure partway the target is left
// with what was written so far.
bool ZtCopyFile(const char* from, const char* to, ZtStatusChain& status)
{
    // The source is opened first, so a missing one does not cost the target its contents.
    int in = ::open(from, O_RDONLY);
    if (in < 0) {
        status.error(ZtStr("Couldn't open ") + from);
        return false;
    }
    // An existing target is emptied here and keeps its mode; 0644, less the umask, applies to a
    // new one.
    int out = ::creat(to, 0644);
    if (out < 0) {
        status.error(ZtStr("Couldn't create ") + to);
        ::close(in);
        return false;
    }
    std::vector<char> block(65536);
    bool ok = true;
    while (ok) {
        ssize_t got = ::read(in, block.data(), block.size());
        if (got == 0)
            break;
        if (got < 0) {
            // A signal that interrupts the read before data arrives is no error, and the read is
            // tried again.
            if (errno == EINTR)
                continue;
            status.error(ZtStr("Error reading from ") + from + ".");
            ok = false;
            break;
        }
        const char* next = block.data();
        // write may accept less than it was given: of 65536 bytes it may take 40000, and the next
        // round starts 40000 further on with 25536 left.
        while (got > 0) {
            ssize_t put = ::write(out, next, static_cast<size_t>(got));
            if (put < 0 && errno == EINTR)
                continue;
            // Zero bytes written counts as an error too, otherwise the loop could go round without
            // progress.
            if (put <= 0) {
                status.error(ZtStr("Error writing to ") + to + ".");
                ok = false;
                // Leaves the inner loop only; ok being false is what ends the outer one.
                break;
            }
            next += put;
            got -= put;
        }
    }
    ::close(in);
    // Some file systems report a failed write only at close, so its result counts. Testing ok
    // avoids a second message after an earlier error.
    if (::close(out) != 0 && ok) {
        status.error(ZtStr("Error writing to ") + to + ".");
        ok = false;
    }
    return ok;
}

// Sets the modification time to now and keeps the access time. A missing file is not created but
// gives -1; otherwise the result is that of utime, 0 on success.
int ZtTouchFile(const char* path)
{
    struct stat info;
    if (!statPath(path, &info))
        return -1;
    struct utimbuf times;
    times.actime = info.st_atime;
    times.modtime = ::time(nullptr);
    return ::utime(path, &times);
}

bool ZtRemovePermission(const char* path, int bits)
{
    struct stat info;
    if (!statPath(path, &info)) {
        std::cerr << "Unable to stat file " << (path ? path : "") << '\n';
        return false;
    }
    // The mask drops the file type that st_mode also carries and keeps the permission bits; then
    // the given bits are cleared. Mode 0644 with bits 0200 becomes 0444.
    mode_t mode = (info.st_mode & 07777) & ~static_cast<mode_t>(bits);
    if (::chmod(path, mode) != 0) {
        std::cerr << "Unable to remove permission\n";
        return false;
    }
    return true;
}

bool ZtRemoveReadPermission(const char* path)
{
    // Takes the right from the owner only: 0644 becomes 0244, and group and others still read.
    return ZtRemovePermission(path, 0400);
}

bool ZtRemoveWritePermission(const char* path)
{
    return ZtRemovePermission(path, 0200);
}

// ---------------------------------------------------------------------------------------
// Checks

namespace {

// One open for reading that never waits (a named pipe without a writer opens at once).
int openForReading(const char* path)
{
    if (!path) {
        // Set by hand so that callers can read errno after -1 just as they would after a failed
        // open.
        errno = ENOENT;
        return -1;
    }
    return ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

// ZtCheckReadable's messages for a path that did not open; true when none of its causes
// applies (readable, no directory, yet the open failed).
bool reportUnopened(const char* path, ZtStatusChain& status)
{
    const char* shown = path ? path : "";
    // Existence is asked first, because the access test below fails for a missing file as well and
    // would blame its permissions.
    if (!ZtFileExists(path)) {
        status.error("File does not exist.");
        status.error("Unable to open \"%s\".", shown);
        return false;
    }
    if (!ZtIsReadable(path)) {
        status.error("Insufficient access to read file.  Check permissions.");
        status.error("Unable to read \"%s\".", shown);
        return false;
    }
    if (ZtIsDirectory(path, true)) {
        status.error("File is a directory.");
        status.error("Unable to read \"%s\".", shown);
        return false;
    }
    return true;
}

// The checks of ZtOpenForReading on what the open gave (fd, or -1 with error).
ZtReadFile checkOpened(const char* path, int fd, int error, bool regularOnly, ZtStatusChain& status)
{
    const char* shown = path ? path : "";
    ZtReadFile file;
    if (fd < 0) {
        file.error = error;
        // Refused means that a cause was found and reported. Otherwise file.error carries the
        // reason, and only regularOnly puts it into the chain as well.
        file.refused = !reportUnopened(path, status);
        if (!file.refused && regularOnly) {
            status.error(strOf(systemErrorText(error)));
            status.error("Unable to open \"%s\".", shown);
        }
        return file;
    }
    struct stat info;
    // Examines the descriptor rather than the path, so the answer is about the file that was
    // opened even if the name has changed since.
    const bool examined = ::fstat(fd, &info) == 0;
    // Opening a directory for reading succeeds, so a readable directory is caught here and not in
    // reportUnopened.
    if (examined && S_ISDIR(info.st_mode)) {
        ::close(fd);
        status.error(ZtStr(shown) + " is a directory.");
        file.refused = true;
        return file;
    }
    // If the file could not be examined, its type is unknown, and regularOnly turns it down.
    if (regularOnly && (!examined || !S_ISREG(info.st_mode))) {
        ::close(fd);
        status.error("Unable to read \"%s\": not a regular file.", shown);
        return file;
    }
    // The flag was wanted for the open alone. Left on, a read from a pipe whose writer has nothing
    // ready would fail with EAGAIN instead of waiting.
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    file.fd = fd;
    file.fifo = examined && S_ISFIFO(info.st_mode);
    file.size = examined ? static_cast<int64_t>(info.st_size) : 0;
    return file;
}

}  // namespace

bool ZtCheckReadable(const char* path, ZtStatusChain& status)
{
    ZtReadFile file = ZtOpenForReading(path, false, status);
    if (file.fd >= 0)
        ::close(file.fd);
    // Follows refused and not the descriptor, so an open that failed without a recognised cause
    // still gives true.
    return !file.refused;
}

bool ZtCheckReadable(const char* path)
{
    return ZtCheckReadable(path, ZtGlobalStatus());
}

ZtReadFile ZtOpenForReading(const char* path, bool regularOnly, ZtStatusChain& status)
{
    // A statement of its own, because as an argument beside errno the order of the two would be
    // unspecified.
    const int fd = openForReading(path);
    return checkOpened(path, fd, errno, regularOnly, status);
}

ZtReadFile ZtOpenResolvedForReading(const char* path, bool regularOnly, ZtStatusChain& status, ZtStr* opened)
{
    int fd = openForReading(path);
    int error = errno;
    // The name itself when it is there, else the first sibling that is.
    std::string sibling;
    // A sibling is tried only when the name itself is absent and has no known suffix. A file that
    // exists but cannot be opened is reported under its own name.
    if (fd < 0 && path && !ZtCompressionKind(path, nullptr) && !ZtFileExists(path)) {
        for (const char* suffix : {".gz", ".Z"}) {
            const std::string candidate = std::string(path) + suffix;
            const int candidateFd = openForReading(candidate.c_str());
            // Kept before ZtFileExists, whose access call may overwrite errno.
            const int candidateError = errno;
            // A sibling that exists but did not open is chosen too, so that the report names it.
            // One that is passed over had no descriptor, and nothing needs closing.
            if (candidateFd >= 0 || ZtFileExists(candidate.c_str())) {
                sibling = candidate;
                fd = candidateFd;
                error = candidateError;
                break;
            }
        }
    }
    // Points into sibling, which therefore has to live until checkOpened returns.
    const char* chosen = !sibling.empty() ? sibling.c_str() : path ? path : "";
    if (opened)
        *opened = ZtStr(chosen);
    return checkOpened(chosen, fd, error, regularOnly, status);
}

int ZtOpenRegularFile(const char* path, ZtStatusChain& status)
{
    // The descriptor passes to the caller, who has to close it.
    return ZtOpenForReading(path, true, status).fd;
}

bool ZtCheckRegularFile(const char* path, ZtStatusChain& status)
{
    int fd = ZtOpenRegularFile(path, status);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// Asks about permissions without opening or creating anything. An existing file must itself be
// writable; for a new one the directory must exist and be writable.
bool ZtCheckWritable(const char* path, ZtStatusChain& status)
{
    const char* shown = path ? path : "";
    std::string text = shown;
    if (ZtFileExists(path)) {
        if (ZtIsDirectory(path, true)) {
            status.error("File is a directory.");
        } else if (ZtIsWritable(path)) {
            return true;
        } else {
            status.error("Insufficient access to write to existing file.  Check permissions.");
        }
    } else {
        std::string full = text;
        bool known = true;
        // A bare name has no directory part for ZtDirName to find, so it is placed in the current
        // directory: "out.ps" in "/home" becomes "/home/out.ps".
        if (text.find('/') == std::string::npos) {
            ZtStatusChain ignored;   // only the message below is reported
            // The chain is passed even though it is discarded, because without one
            // ZtCurrentDirectory would end the process.
            ZtStr cwd = ZtCurrentDirectory(&ignored);
            if (cwd.isNull()) {
                known = false;
            } else {
                full = textOf(cwd);
                if (full.empty() || full.back() != '/')
                    full += '/';
                full += text;
            }
        }
        ZtStr dir = known ? ZtDirName(full.c_str()) : ZtStr();
        if (dir.isNull()) {
            status.error("Unable to determine the directory for \"%s\".", full.c_str());
        } else if (ZtIsDirectory(dir.chars(), true)) {
            if (ZtIsWritable(dir.chars()))
                return true;
            status.error("Insufficient access to create file in \"%s\".  Check permissions.", dir.chars());
        } else {
            status.error("Parent directory \"%s\" does not exist.", dir.chars());
        }
    }
    // Both successes have returned by now, so this closing message follows whichever cause was
    // added above.
    status.error("File \"%s\" is unwritable.", shown);
    return false;
}

bool ZtCheckWritable(const char* path)
{
    return ZtCheckWritable(path, ZtGlobalStatus());
}

// ---------------------------------------------------------------------------------------
// Process facts

const char* ZtTempDirectory()
{
    return "/var/tmp";
}

int ZtProcessorCount()
{
    // Counts the configured processors, which can be more than those online.
    return get_nprocs_conf();
}

char* ZtStrError(int error)
{
    char buffer[1024];
    buffer[0] = '\0';
    // The GNU form returns the text, which need not be in the buffer, so the returned pointer is
    // what gets copied. The caller frees the copy.
    const char* text = ::strerror_r(error, buffer, sizeof buffer);
    return ::strdup(text ? text : buffer);
}

ZtStr ZtExecutablePath()
{
    static const char kLink[] = "/proc/self/exe";
    std::vector<char> buffer(10);
    while (true) {
        ssize_t length = ::readlink(kLink, buffer.data(), buffer.size());
        if (length < 0) {
            std::cerr << "Unable to read link " << kLink << '\n';
            return ZtStr();
        }
        // readlink cuts a long target without saying so and adds no terminator. A full buffer may
        // thus hold a cut path, and it is doubled: a path of 25 characters fills 10 and 20 and
        // fits in 40.
        if (static_cast<size_t>(length) < buffer.size())
            return ZtStr(buffer.data(), static_cast<int>(length));
        buffer.resize(buffer.size() * 2);
    }
}

ZtStr ZtResolvedFilePath(const ZtStr& name)
{
    const ZtStr existing = ZtResolveCompressedPath(name.chars());
    // realpath resolves links but needs an existing file. The buffer it allocates is freed here.
    if (char* real = ::realpath(existing.chars(), nullptr)) {
        ZtStr result(real);
        std::free(real);
        return result;
    }
    // For a file that does not exist yet, the path is made absolute as text, with links
    // unresolved. A path that climbs above the root gives null, and the name is then returned as
    // it was.
    const ZtStr absolute = ZtAbsolutePath(existing.chars());
    return absolute.isNull() ? existing : absolute;
}
