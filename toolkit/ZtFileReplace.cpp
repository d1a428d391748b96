/*
 * Replaces a file's content by writing a temporary beside it and renaming that over the target, so
 * a failed write leaves the old content in place. ZtReplaceFile follows links to the real target,
 * creates the temporary, arms a slot in openSaves and hands the caller's path to the writer. While
 * the writer runs, ZtOpenSaveDescriptor and ZtSetOpenSaveChild find the slot by that same path
 * text. finishSave then sets mode and owner, syncs and renames; on failure the temporary is
 * removed. The armed slots are also what a terminating signal uses, through ZtAbandonOpenSaves, to
 * stop compressors and delete temporaries.
 */
#include "ZtFileReplace.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "ZtCompStream.h"
#include "ZtFile.h"
#include "ZtStatus.h"

namespace {

// ---------------------------------------------------------------------------------------
// Open saves: what a signal handler or the out-of-memory report needs to undo one.

struct OpenSave
{
    // Set last when a slot is filled and cleared first when it is given up, so a signal handler
    // skips a slot that is half written.
    volatile sig_atomic_t armed;
    volatile pid_t child;   // the compressor writing the temporary, 0 when none
    volatile sig_atomic_t compressed;   // a compressor was started for it
    int dirFd;              // the directory holding the temporary
    int fd;                 // the temporary file
    // Device and inode recorded at creation identify the temporary even if its name is later taken
    // by another file.
    dev_t device;
    ino_t inode;
    // A fixed array rather than a ZtStr, so the signal handler can read it without touching the
    // heap.
    char name[32];          // the temporary's name inside the directory
};

// Several saves can be open at once, for instance when a writer itself calls ZtReplaceFile.
const int MaxOpenSaves = 8;
OpenSave openSaves[MaxOpenSaves];
ZtStr openSaveNames[MaxOpenSaves];   // the path each save's writer is given
// Handlers are installed when this goes from 0 to 1 and restored when it returns to 0.
int openSaveCount = 0;

void (*testHook)(const char*) = nullptr;

const int TerminatingSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};
const int SignalCount = sizeof TerminatingSignals / sizeof TerminatingSignals[0];
struct sigaction previousActions[SignalCount];
bool installed[SignalCount];

// Holds the terminating signals back while the temporary is made and armed, so that
// one arriving in between is handled once the save can undo itself.
class TerminatingSignalsHeld
{
public:
    TerminatingSignalsHeld()
    {
        sigset_t set;
        sigemptyset(&set);
        for (int i = 0; i < SignalCount; ++i)
            sigaddset(&set, TerminatingSignals[i]);
        // The old mask is restored only if it was really obtained; previous is unset when
        // sigprocmask fails.
        held = ::sigprocmask(SIG_BLOCK, &set, &previous) == 0;
    }
    ~TerminatingSignalsHeld() { release(); }
    void release()
    {
        if (held)
            ::sigprocmask(SIG_SETMASK, &previous, nullptr);
        held = false;
    }

private:
    sigset_t previous;
    bool held = false;
};

// True when name in dirFd is still the regular file the save created.
bool isStillOurs(const OpenSave& save)
{
    struct stat info;
    return ::fstatat(save.dirFd, save.name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
           info.st_dev == save.device && info.st_ino == save.inode;
}

// Compares identity first, so a file that someone else put under this name is left alone.
void removeTemporary(const OpenSave& save)
{
    if (isStillOurs(save))
        ::unlinkat(save.dirFd, save.name, 0);
}

// After undoing the saves, restores the default action and raises the signal again, so the process
// ends by that signal and its parent sees the true cause. The signal is blocked while its own
// handler runs, hence the unblocking before raise.
void onTerminatingSignal(int signal)
{
    ZtAbandonOpenSaves();
    struct sigaction byDefault;
    std::memset(&byDefault, 0, sizeof byDefault);
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    ::sigaction(signal, &byDefault, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal);
}

// Our handler goes only where the signal would end the process anyway: an ignored signal
// or another handler is left as it is.
void installSignalHandlers()
{
    for (int i = 0; i < SignalCount; ++i) {
        installed[i] = false;
        struct sigaction current;
        if (::sigaction(TerminatingSignals[i], nullptr, &current) != 0)
            continue;
        // With SA_SIGINFO the handler is in sa_sigaction, so sa_handler is not examined.
        if ((current.sa_flags & SA_SIGINFO) || current.sa_handler != SIG_DFL)
            continue;
        struct sigaction ours;
        std::memset(&ours, 0, sizeof ours);
        ours.sa_handler = onTerminatingSignal;
        sigemptyset(&ours.sa_mask);
        // Blocks all four signals during the handler, so a second one cannot interrupt the
        // clean-up.
        for (int k = 0; k < SignalCount; ++k)
            sigaddset(&ours.sa_mask, TerminatingSignals[k]);
        if (::sigaction(TerminatingSignals[i], &ours, &previousActions[i]) == 0)
            installed[i] = true;
    }
}

void restoreSignalHandlers()
{
    for (int i = 0; i < SignalCount; ++i) {
        if (installed[i])
            ::sigaction(TerminatingSignals[i], &previousActions[i], nullptr);
        installed[i] = false;
    }
}

// A slot for a save, armed, or null when all are taken (the save then goes on without
// being undone by a signal).
OpenSave* armSave(const ZtStr& path, int dirFd, int fd, const char* name, const struct stat& info)
{
    for (int i = 0; i < MaxOpenSaves; ++i) {
        OpenSave& save = openSaves[i];
        if (save.armed)
            continue;
        save.child = 0;
        save.compressed = 0;
        save.dirFd = dirFd;
        save.fd = fd;
        save.device = info.st_dev;
        save.inode = info.st_ino;
        std::snprintf(save.name, sizeof save.name, "%s", name);

        openSaveNames[i] = path;
        if (openSaveCount++ == 0)
            installSignalHandlers();
        save.armed = 1;
        return &save;
    }
    return nullptr;
}

// Accepts null, the case of a save that found no free slot. It must run once for each successful
// armSave, or openSaveCount would not return to 0 and the handlers would stay installed.
void disarmSave(OpenSave* save)
{
    if (!save)
        return;
    save->armed = 0;
    save->child = 0;
    openSaveNames[save - openSaves] = ZtStr();
    if (--openSaveCount == 0)
        restoreSignalHandlers();
}

// Matches the exact text given to ZtReplaceFile: a save of "./a" is not found as "a".
OpenSave* findSave(const char* file)
{
    if (!file)
        return nullptr;
    for (int i = 0; i < MaxOpenSaves; ++i)
        if (openSaves[i].armed && !openSaveNames[i].isNull() && std::strcmp(openSaveNames[i].chars(), file) == 0)
            return &openSaves[i];
    return nullptr;
}

// ---------------------------------------------------------------------------------------
// Where the output finally is

std::string directoryOf(const std::string& path)
{
    // Gives "out" for "out/a.txt", "." for "a.txt" and "/" for "/a.txt".
    std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// The result is empty when the path ends in '/'; ZtReplaceFile then refuses the save.
std::string baseOf(const std::string& path)
{
    std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path with its symbolic links followed as far as they lead (a dangling link gives the
// missing file it names); false after too many links.
bool finalPath(const std::string& path, std::string* final)
{
    std::string current = path;
    // The limit ends link cycles, which would otherwise loop for ever.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info;
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            *final = current;
            return true;
        }
        std::string target(PATH_MAX, '\0');
        ssize_t n = ::readlink(current.c_str(), &target[0], target.size());
        // readlink does not report truncation, so a completely filled buffer is treated as a
        // failure.
        if (n < 0 || static_cast<size_t>(n) >= target.size())
            return false;
        target.resize(static_cast<size_t>(n));
        if (target.empty())
            return false;
        // A relative target counts from the link's own directory: "a/link" pointing to "b.txt"
        // becomes "a/b.txt".
        current = target[0] == '/' ? target : directoryOf(current) + "/" + target;
    }
    return false;
}

// ---------------------------------------------------------------------------------------
// The temporary file

// A short name of its own, whatever the output's length.
void temporaryName(char* name, size_t size)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static unsigned long counter = 0;
    unsigned char bytes[10];
    // GRND_NONBLOCK makes this fail rather than wait for randomness. The fallback mixes clock,
    // process id and a counter; it need only make clashes unlikely, as createTemporary retries on
    // one.
    if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        struct timespec now;
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        unsigned long mix = static_cast<unsigned long>(now.tv_nsec) ^ (static_cast<unsigned long>(::getpid()) << 20) ^
                            (++counter * 2654435761UL);
        for (unsigned char& b : bytes) {
            b = static_cast<unsigned char>(mix);
            mix = mix * 6364136223846793005UL + 1442695040888963407UL;
        }
    }
    std::string text = ".rigsmith-";
    // The ten-character prefix and ten letters give 20 characters, which fit the 32-byte name
    // arrays. A byte of 64 gives index 64 % 62 = 2, the letter 'c'.
    for (unsigned char b : bytes)
        text += letters[b % (sizeof letters - 1)];
    std::strncpy(name, text.c_str(), size - 1);
    name[size - 1] = '\0';
}

// Retries only when the name is taken; any other error is returned at once. O_EXCL guarantees a
// newly made file, and mode 0600 keeps it private until finishSave sets the final mode.
int createTemporary(int dirFd, char* name, size_t size)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporaryName(name, size);
        int fd = ::openat(dirFd, name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The steps after writeTo: nothing empty from a compressor, mode and owner, synced,
// still our file, renamed. The temporary stays where it is on failure.
bool finishSave(const ZtStr& path, OpenSave& save, const std::string& outputName, bool existed,
                const struct stat& old)
{
    struct stat info;
    if (::fstat(save.fd, &info) != 0) {
        ZtError("Unable to write file \"%s\": %s.", path.chars(), std::strerror(errno));
        return false;
    }
    // An empty file is accepted from a plain writer; it counts as failure only once a compressor
    // was started.
    if (save.compressed && info.st_size == 0) {
        ZtError("The compressor wrote nothing for \"%s\".", path.chars());
        return false;
    }
    mode_t mode;
    if (existed) {
        // Done before fchmod, because changing the owner can clear the set-user-ID and
        // set-group-ID bits.
        if (::fchown(save.fd, old.st_uid, old.st_gid) != 0) {
            // Not permitted: the file keeps our owner.
        }
        mode = old.st_mode & 07777;
    } else {
        // The umask can only be read by setting it, so it is put back at once. With a umask of 022
        // a new file gets 0666 & ~022 = 0644.
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(save.fd, mode) != 0) {
        ZtError("Unable to set the permissions of \"%s\": %s.", path.chars(), std::strerror(errno));
        return false;
    }
    // The data must be on disk before the rename, or a crash could leave the final name on
    // incomplete content.
    if (::fsync(save.fd) != 0) {
        ZtError("Unable to write file \"%s\": %s.", path.chars(), std::strerror(errno));
        return false;
    }
    struct stat now;
    if (::fstatat(save.dirFd, save.name, &now, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(now.st_mode) ||
        !sameFile(now, info)) {
        ZtError("The temporary file of \"%s\" was replaced by another; nothing was saved.", path.chars());
        return false;
    }
    // Both names are in one directory, so the rename stays on one file system and swaps old for
    // new in a single step. The directory sync after it makes the new entry durable, but its
    // result does not affect the answer.
    if (::renameat(save.dirFd, save.name, save.dirFd, outputName.c_str()) != 0) {
        ZtError("Unable to rename the temporary file of \"%s\": %s.", path.chars(), std::strerror(errno));
        return false;
    }
    ::fsync(save.dirFd);
    return true;
}

}  // namespace

bool ZtWriteCheckedFile(const char* file, const std::function<void(std::ostream&)>& write,
                        bool plain)
{
    if (ZtLastStatusIsError())
        return false;
    ZtCompOFStream out;
    out.open(file, ZtGlobalStatus(), std::ios::out, plain);
    if (out.fail()) {
        out.close(ZtGlobalStatus());
        return false;
    }
    write(out);
    // Read before close, so that a stream failure during write is kept apart from the result of
    // closing.
    bool good = !out.fail();
    bool closed = out.close(ZtGlobalStatus());
    // A failed close adds no further message here.
    if (!good && closed)
        ZtError("Unable to write file \"%s\".", file);
    return good && closed;
}

bool ZtReplaceFile(const ZtStr& path, const std::function<bool(const char* file)>& writeTo)
{
    // A pending error stops the save before anything is made or written.
    if (ZtLastStatusIsError())
        return false;
    std::string final;
    if (path.isNull() || !finalPath(path.chars(), &final)) {
        ZtError("Unable to save file \"%s\": too many symbolic links.", path.isNull() ? "" : path.chars());
        return false;
    }
    const std::string directory = directoryOf(final);
    const std::string outputName = baseOf(final);
    struct stat old;
    std::memset(&old, 0, sizeof old);
    bool existed = false;
    // The descriptor stays open for the whole save, so creating, checking, renaming and removing
    // all act on the same directory even if its path changes meanwhile.
    int dirFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0 && !outputName.empty() && ::fstatat(dirFd, outputName.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0) {
        existed = true;
        // Renaming over such a target would replace the node itself with a regular file, so the
        // writer works on it directly.
        if (!S_ISREG(old.st_mode)) {
            ::close(dirFd);
            return writeTo(path.chars());   // a device or a pipe takes the data as they come
        }
    }
    char name[32];
    // Stays in force until the slot is armed; on the early returns below its destructor lifts the
    // block.
    TerminatingSignalsHeld signalsHeld;
    int fd = dirFd >= 0 && !outputName.empty() ? createTemporary(dirFd, name, sizeof name) : -1;
    if (fd < 0) {
        if (dirFd >= 0)
            ::close(dirFd);
        ZtError("Unable to save file \"%s\": no temporary file can be made beside it.", path.chars());
        return false;
    }
    struct stat created;
    if (::fstat(fd, &created) != 0) {
        ZtError("Unable to save file \"%s\": no temporary file can be made beside it.", path.chars());
        ::unlinkat(dirFd, name, 0);
        ::close(fd);
        ::close(dirFd);
        return false;
    }

    // Stands in when all slots are taken, so finishSave and removeTemporary work the same way
    // without a registered slot.
    OpenSave local;
    local.armed = 0;
    OpenSave* armed = armSave(path, dirFd, fd, name, created);
    signalsHeld.release();
    OpenSave& save = armed ? *armed : local;
    if (!armed) {
        local.child = 0;
        // Not registered, so no compressor can report itself: judged by the name.
        local.compressed = ZtCompressionKind(std::string(path.chars()), nullptr) ? 1 : 0;
        local.dirFd = dirFd;
        local.fd = fd;
        local.device = created.st_dev;
        local.inode = created.st_ino;
        std::snprintf(local.name, sizeof local.name, "%s", name);
    }

    // The writer gets the caller's path, not the temporary's name; the slot is looked up by that
    // path.
    bool saved = writeTo(path.chars());
    // Runs between writing and the final checks, so a test can tamper with the temporary there.
    if (saved && testHook)
        testHook((directory + "/" + name).c_str());
    saved = saved && finishSave(path, save, outputName, existed, old);
    // Must come before the descriptors are closed, since the removal goes through save.dirFd.
    if (!saved)
        removeTemporary(save);
    disarmSave(armed);
    ::close(fd);
    ::close(dirFd);
    return saved;
}

bool ZtIsOpenSave(const char* file)
{
    return findSave(file) != nullptr;
}

int ZtOpenSaveDescriptor(const char* file)
{
    OpenSave* save = findSave(file);
    if (!save)
        return -1;
    // The duplicate can be closed by the writer while the save keeps its own descriptor for
    // finishSave. The minimum of 3 keeps it clear of standard input, output and error.
    int fd = ::fcntl(save->fd, F_DUPFD_CLOEXEC, 3);
    if (fd < 0)
        return -1;
    // Starts from an empty file, so opening the same save again discards what was written earlier.
    if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void ZtSetOpenSaveChild(const char* file, pid_t child)
{
    if (OpenSave* save = findSave(file)) {
        // Passing 0 clears the process id, so a later abandon does not signal it, while compressed
        // stays set for the empty-file check in finishSave.
        save->child = child;
        if (child > 0)
            save->compressed = 1;
    }
}

void ZtAbandonOpenSaves()
{
    for (int i = 0; i < MaxOpenSaves; ++i) {
        OpenSave& save = openSaves[i];
        if (!save.armed)
            continue;
        // Cleared before the work, so a signal arriving during this loop does not handle the same
        // slot twice.
        save.armed = 0;
        pid_t child = save.child;
        // The test matters: kill with 0 would signal the whole process group, and with -1 every
        // process it may reach.
        if (child > 0)
            ::kill(child, SIGTERM);
        removeTemporary(save);
    }
}

void ZtSetReplaceFileTestHook(void (*hook)(const char*))
{
    testHook = hook;
}
