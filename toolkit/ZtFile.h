// Files, directories and paths over POSIX calls.
//
// The plain tests (ZtFileExists and its kin) never report anything; they answer false
// when the path cannot be examined. The checks ZtCheckReadable and ZtCheckWritable add
// messages to a status chain. Paths use '/'; ZtBaseName and ZtDirName also accept '\'.
#ifndef ZTFILE_H
#define ZTFILE_H

#include <cstdint>
#include <cstdio>
#include <string>

#include "ZtStr.h"

class ZtStatusChain;

// A path with the modification time last stored by updateTime (0 when none).
class ZtPath
{
public:
    ZtPath() : path_(), time_(0) {}
    explicit ZtPath(const ZtStr& path) : path_(path), time_(0) {}

    const ZtStr& path() const { return path_; }
    void setPath(const ZtStr& path) { path_ = path; }
    int64_t time() const { return time_; }

    // Stores and returns ZtFileModificationTime of the path.
    int64_t updateTime(bool resolveCompressed);
    // False for a null path; else whether the modification time now differs.
    bool isModified(bool resolveCompressed) const;

private:
    ZtStr path_;
    int64_t time_;
};

// Result codes of ZtMakeDirectory.
enum ZtMakeDirCode {
    ZtMakeDirCreated = 0,
    ZtMakeDirExists = 1,
    ZtMakeDirAccessDenied = 2,
    ZtMakeDirFailed = 3
};

struct ZtMakeDirResult
{
    int code;       // a ZtMakeDirCode
    ZtStr message;  // null except for ZtMakeDirFailed: the system's error text
};

// The process-wide default file mode, 0666 at start; nothing here consults it.
void ZtSetDefaultFileMode(int mode);
int ZtDefaultFileMode();

// Existence and access (access(2)).
bool ZtFileExists(const char* path);
bool ZtIsReadable(const char* path);
bool ZtIsWritable(const char* path);
bool ZtIsExecutable(const char* path);
// With resolveCompressed the path chosen by ZtResolveCompressedPath is tested.
bool ZtFileExists(const ZtStr& path, bool resolveCompressed = false);
bool ZtIsReadable(const ZtStr& path, bool resolveCompressed = false);
bool ZtIsWritable(const ZtStr& path, bool resolveCompressed = false);

// File types; false when the path cannot be examined.
bool ZtIsDirectory(const char* path, bool followLinks = true);
bool ZtIsSymlink(const ZtStr& path);
bool ZtIsFifo(const char* path);
bool ZtIsExecutableFile(const char* path);   // regular file with the owner-execute bit
bool ZtHasFileOrDirectoryType(const char* path);
int64_t ZtFileSize(const char* path);        // 0 when it cannot be examined
// Modification time in seconds of a file that opens for reading; 0 otherwise.
int64_t ZtFileModificationTime(const char* path, bool resolveCompressed);

// Compression suffixes.
// The path when it exists, else path".gz" when that exists, else path".Z" when that
// exists, else the path.
ZtStr ZtResolveCompressedPath(const char* path);
// The path without a ".gz" or ".Z" suffix; the suffix (or null) is stored when the
// pointer is not null. Paths shorter than three characters are returned unchanged and
// leave the suffix alone.
ZtStr ZtStripCompressionSuffix(const char* path, ZtStr* suffix);
// True for names ending in ".Z", ".gz" or ".jpeg" (with something before the suffix);
// the kind "Z", "gz" or "jpeg" is stored when the pointer is not null.
bool ZtCompressionKind(const std::string& path, ZtStr* kind);

// Path text.
ZtStr ZtBaseName(const char* path);   // null for a null or empty path
ZtStr ZtDirName(const char* path);    // null for "", "/" and a name without separator
// Each output is optional; all are first set to null.
void ZtSplitPath(const char* path, ZtStr* directory, ZtStr* name, ZtStr* extension);
// directory '/' name, the '/' only when the directory lacks one. An empty directory
// gives the name alone.
ZtStr ZtJoinPath(const ZtStr& directory, const ZtStr& name);
ZtStr ZtJoinPath(const ZtStr& directory, const ZtStr& baseName, const ZtStr& extension);
bool ZtIsAbsolutePath(const ZtStr& path);
// The working directory. On failure: with a status, the error "Could not get absolute
// path of current working directory.\n" and a null answer; without one, that text on
// standard error and exit status 1.
ZtStr ZtCurrentDirectory(ZtStatusChain* status = nullptr);
// The path made absolute against base (null: the working directory) and normalised on
// the text alone: "." and ".." resolved, repeated '/' collapsed, no trailing '/'.
// Climbing above the root gives null. With a status given, a working directory that
// cannot be had adds "Unable to determine absolute path for \"%s\"." and gives null, and
// so does any error that stands newest in the status afterwards.
ZtStr ZtAbsolutePath(const char* path, const char* base, ZtStatusChain* status);
ZtStr ZtAbsolutePath(const char* path);
ZtStr ZtAbsolutePath(const char* path, const char* base);
ZtStr ZtAbsolutePath(const char* path, ZtStatusChain* status);
// The file a reader opens for a name (ZtResolveCompressedPath: a compressed sibling when
// only that exists) with links, "." and ".." resolved, so that two spellings of one file
// compare equal; the absolute path (or the name) when it cannot be resolved.
ZtStr ZtResolvedFilePath(const ZtStr& name);
bool ZtChangeDirectory(const ZtStr& path);

// Creating and removing; true on success unless said otherwise.
FILE* ZtOpenFile(const char* path, const char* mode);
ZtMakeDirResult ZtMakeDirectory(const ZtStr& path);   // mode 0777 before the umask
// The directory and its missing parents. On failure the message (when given) says why.
bool ZtMakeDirectories(const ZtStr& path, ZtStr* message);
// rmdir of an empty directory.
bool ZtRemoveDirectory(const ZtStr& path);
bool ZtMakeSymlink(const ZtStr& target, const ZtStr& link);
bool ZtRemoveFile(const char* path);
// Copies in 64 KiB blocks; the destination is created with mode 0644 or truncated.
// Messages: "Couldn't open <from>", "Couldn't create <to>", "Error writing to <to>.",
// "Error reading from <from>.".
bool ZtCopyFile(const char* from, const char* to, ZtStatusChain& status);
// Modification time to now, access time kept; utime's result (0 on success, -1 also
// when the file cannot be examined).
int ZtTouchFile(const char* path);
// Clears permission bits; failures are written to standard error.
bool ZtRemovePermission(const char* path, int bits);
bool ZtRemoveReadPermission(const char* path);    // owner read, 0400
bool ZtRemoveWritePermission(const char* path);   // owner write, 0200

// Checks run before reading or writing a file: true when the operation may go ahead,
// otherwise false with the cause and a general message (newest) on the chain. The
// one-argument forms report on the global chain.
bool ZtCheckReadable(const char* path, ZtStatusChain& status);
bool ZtCheckReadable(const char* path);
bool ZtCheckWritable(const char* path, ZtStatusChain& status);
bool ZtCheckWritable(const char* path);

// A file opened for reading by ZtOpenForReading.
struct ZtReadFile
{
    int fd = -1;           // blocking and close-on-exec, the caller closes it; -1 when refused
    bool refused = false;  // refused for what ZtCheckReadable refuses: missing, unreadable, directory
    int error = 0;         // errno of an open that failed
    bool fifo = false;     // what was opened is a named pipe
    int64_t size = 0;      // the size of what was opened
};

// Opens a file for reading with one open of the path, without blocking (a named pipe
// without a writer opens at once), and checks what was opened on its descriptor. A path
// that does not open, or opens as a directory, gives ZtCheckReadable's messages. With
// regularOnly, anything but a regular file is refused with "Unable to read \"%s\": not a
// regular file.", and a path that fails to open although none of ZtCheckReadable's causes
// applies gives the system's error text and "Unable to open \"%s\".".
ZtReadFile ZtOpenForReading(const char* path, bool regularOnly, ZtStatusChain& status);
// ZtOpenForReading of the file a reader opens for a name: a name without a compression
// ending that does not exist stands for its existing ".gz" or ".Z" sibling, as in
// ZtResolveCompressedPath; the name opened (or refused) is stored in opened.
ZtReadFile ZtOpenResolvedForReading(const char* path, bool regularOnly, ZtStatusChain& status, ZtStr* opened);

// Opens a file named by another file for reading: ZtOpenForReading of a regular file only.
// Returns the descriptor, which the caller closes; -1 after the messages.
int ZtOpenRegularFile(const char* path, ZtStatusChain& status);
// The same test without keeping the descriptor.
bool ZtCheckRegularFile(const char* path, ZtStatusChain& status);

// Process facts.
const char* ZtTempDirectory();   // "/var/tmp"
int ZtProcessorCount();
// A heap copy (release with free) of the system's message for an error number.
char* ZtStrError(int error);
// The running program's path from /proc/self/exe; null (and a line on standard error)
// when the link cannot be read.
ZtStr ZtExecutablePath();

#endif
