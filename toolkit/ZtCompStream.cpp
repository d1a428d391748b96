#include "ZtCompStream.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <ext/stdio_filebuf.h>
#include <string>

#include "ZtFile.h"
#include "ZtFileReplace.h"
#include "ZtStatus.h"
#include "ZtSystemEnv.h"

extern char** environ;

namespace {

// The buffer of a plain output file.
const std::streamsize FileBufferSize = 256 * 1024;
// The buffer of a regular input file.
const size_t RegularBufferSize = 64 * 1024;

int inputStreamCount = 0;
int outputStreamCount = 0;

// The system's text for an error number, added to a chain as an error.
void addSystemError(ZtStatusChain& status, int err)
{
    char* text = ZtStrError(err);
    status.error(ZtStr(text ? text : "Unknown error."));
    free(text);
}

// Opens for writing without waiting: a named pipe with nobody on its other end fails
// instead of blocking for ever. The descriptor is then made blocking again for the command.
int openFile(const char* path, int flags)
{
    int fd = ::open(path, flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd >= 0) {
        int current = fcntl(fd, F_GETFL);
        if (current >= 0)
            fcntl(fd, F_SETFL, current & ~O_NONBLOCK);
    }
    return fd;
}

void closeDescriptor(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

// Moves a descriptor to 3 or above (close-on-exec), so that the child's dup2 onto 0 and 1
// can never overwrite one of its sources.
int highDescriptor(int fd)
{
    if (fd < 0 || fd > 2)
        return fd;
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    int err = errno;
    ::close(fd);
    errno = err;
    return moved;
}

// Exit status 2 is a warning of gzip and the jpeg tools, and compress's "output larger
// than input"; the data are complete in every case.
bool childSucceeded(int waitStatus)
{
    return WIFEXITED(waitStatus) && (WEXITSTATUS(waitStatus) == 0 || WEXITSTATUS(waitStatus) == 2);
}

struct Command
{
    const char* name;
    const char* option;
};

bool chooseCommand(const ZtStr& kind, bool reading, Command* command)
{
    if (kind == "Z")
        *command = reading ? Command{"uncompress", "-c"} : Command{"compress", nullptr};
    else if (kind == "gz")
        *command = reading ? Command{"gunzip", "-c"} : Command{"gzip", "-9"};
    else if (kind == "jpeg")
        *command = reading ? Command{"djpeg", "-gsi"} : Command{"cjpeg", "-gsi"};
    else
        return false;
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// ZtPipeStreamBuf

ZtPipeStreamBuf::ZtPipeStreamBuf()
    : buffer_(nullptr), bufferSize_(0), fd_(-1), pid_(0), reading_(true), atEnd_(false), writeErrno_(0),
      status_(nullptr)
{
}

ZtPipeStreamBuf::~ZtPipeStreamBuf()
{
    finish(nullptr);
    delete[] buffer_;
}

bool ZtPipeStreamBuf::start(const char* path, const char* name, const char* option, int fileFd,
                            bool reading, const char* fileName, ZtStatusChain* status)
{
    int fds[2];
    fileFd = highDescriptor(fileFd);
    if (fileFd < 0)
        return false;
    if (pipe2(fds, O_CLOEXEC) != 0) {
        int err = errno;
        ::close(fileFd);
        errno = err;
        return false;
    }
    fds[0] = highDescriptor(fds[0]);
    fds[1] = highDescriptor(fds[1]);
    if (fds[0] < 0 || fds[1] < 0) {
        int err = errno;
        if (fds[0] >= 0) ::close(fds[0]);
        if (fds[1] >= 0) ::close(fds[1]);
        ::close(fileFd);
        errno = err;
        return false;
    }
    int childEnd = reading ? fds[1] : fds[0];
    int ourEnd = reading ? fds[0] : fds[1];

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_adddup2(&actions, reading ? fileFd : childEnd, 0);
    posix_spawn_file_actions_adddup2(&actions, reading ? childEnd : fileFd, 1);
    // The child gets the default SIGPIPE (a reader that stops early ends it quietly) and
    // no blocked signals, whatever the caller has set.
    sigset_t defaults, mask;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigemptyset(&mask);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &mask);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    char* argv[3];
    argv[0] = const_cast<char*>(name);
    argv[1] = const_cast<char*>(option);
    argv[2] = nullptr;
    pid_t pid = 0;
    int rc = posix_spawn(&pid, path, &actions, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(fileFd);
    ::close(childEnd);
    if (rc != 0) {
        ::close(ourEnd);
        errno = rc;
        return false;
    }

    takeBuffer(reading ? ReadBufferSize : WriteBufferSize);
    fd_ = ourEnd;
    pid_ = pid;
    reading_ = reading;
    atEnd_ = false;
    writeErrno_ = 0;
    command_ = name;
    fileName_ = fileName;
    status_ = status;
    if (reading)
        setg(buffer_, buffer_, buffer_);
    else
        setp(buffer_, buffer_ + bufferSize_);
    return true;
}

void ZtPipeStreamBuf::attach(int fd, const char* fileName, ZtStatusChain* status)
{
    takeBuffer(WriteBufferSize);
    fd_ = fd;
    pid_ = 0;
    reading_ = false;
    atEnd_ = false;
    writeErrno_ = 0;
    command_ = ZtStr();
    fileName_ = fileName;
    status_ = status;
    setp(buffer_, buffer_ + bufferSize_);
}

void ZtPipeStreamBuf::takeBuffer(size_t size)
{
    if (buffer_ && bufferSize_ == size)
        return;
    delete[] buffer_;
    buffer_ = new char[size];
    bufferSize_ = size;
}

bool ZtPipeStreamBuf::waitChild(int* waitStatus)
{
    if (pid_ <= 0)
        return false;
    pid_t got;
    do {
        got = waitpid(pid_, waitStatus, 0);
    } while (got < 0 && errno == EINTR);
    pid_ = 0;
    return got > 0;
}

bool ZtPipeStreamBuf::reportChild(int waitStatus, ZtStatusChain& status)
{
    if (childSucceeded(waitStatus))
        return true;
    const char* verb = reading_ ? "decompressing" : "compressing";
    if (WIFSIGNALED(waitStatus))
        status.error("Command '%s' was killed by signal %d while %s\n'%s'.", command_.chars(),
                     WTERMSIG(waitStatus), verb, fileName_.chars());
    else
        status.error("Command '%s' failed with exit status %d while %s\n'%s'.", command_.chars(),
                     WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1, verb,
                     fileName_.chars());
    return false;
}

ZtPipeStreamBuf::int_type ZtPipeStreamBuf::underflow()
{
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    if (!reading_ || fd_ < 0 || atEnd_)
        return traits_type::eof();
    ssize_t n;
    do {
        n = ::read(fd_, buffer_, bufferSize_);
    } while (n < 0 && errno == EINTR);
    if (n > 0) {
        setg(buffer_, buffer_, buffer_ + n);
        return traits_type::to_int_type(*gptr());
    }

    // The end of the data: the command has finished (or failed); find out which before
    // the reader reports anything.
    int readErr = n < 0 ? errno : 0;
    ::close(fd_);
    fd_ = -1;
    atEnd_ = true;
    int waitStatus = 0;
    bool waited = waitChild(&waitStatus);
    if (status_) {
        bool failed = false;
        if (readErr) {
            addSystemError(*status_, readErr);
            failed = true;
        }
        if (waited && !reportChild(waitStatus, *status_))
            failed = true;
        if (failed)
            status_->error("Unable to decompress file.");
    }
    setg(buffer_, buffer_, buffer_);
    return traits_type::eof();
}

bool ZtPipeStreamBuf::flushOut()
{
    if (reading_ || !buffer_)
        return true;
    const char* p = pbase();
    const char* end = pptr();
    setp(buffer_, buffer_ + bufferSize_);
    if (writeErrno_ || fd_ < 0)
        return false;
    if (p == end)
        return true;

    // Hold SIGPIPE off for the write: a command that died shows as EPIPE, and the signal
    // that write raised is taken back so that it is never delivered.
    sigset_t pipeSet, oldMask, pending;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    sigprocmask(SIG_BLOCK, &pipeSet, &oldMask);
    sigpending(&pending);
    bool wasPending = sigismember(&pending, SIGPIPE) == 1;
    bool ok = true;
    while (p < end) {
        ssize_t n = ::write(fd_, p, end - p);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            writeErrno_ = errno;
            ok = false;
            break;
        }
        p += n;
    }
    if (!ok && writeErrno_ == EPIPE && !wasPending) {
        struct timespec zero = {0, 0};
        while (sigtimedwait(&pipeSet, nullptr, &zero) < 0 && errno == EINTR) {
        }
    }
    sigprocmask(SIG_SETMASK, &oldMask, nullptr);
    return ok;
}

ZtPipeStreamBuf::int_type ZtPipeStreamBuf::overflow(int_type ch)
{
    if (reading_ || fd_ < 0 || !flushOut())
        return traits_type::eof();
    if (!traits_type::eq_int_type(ch, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(ch);
        pbump(1);
    }
    return traits_type::not_eof(ch);
}

int ZtPipeStreamBuf::sync()
{
    if (reading_)
        return 0;
    return flushOut() ? 0 : -1;
}

bool ZtPipeStreamBuf::finish(ZtStatusChain* status)
{
    if (!status)
        status = status_;
    bool ok = true;
    if (!reading_ && fd_ >= 0 && !flushOut())
        ok = false;
    if (fd_ >= 0) {
        if (::close(fd_) != 0 && !reading_ && !writeErrno_)
            writeErrno_ = errno;
        fd_ = -1;
    }
    int waitStatus = 0;
    bool waited = waitChild(&waitStatus);
    if (reading_) {
        // At the end the reader already heard about a failure; before the end, a command
        // ended by the closed pipe is no failure.
        setg(buffer_, buffer_, buffer_);
        atEnd_ = true;
        status_ = nullptr;
        return true;
    }
    if (waited && !childSucceeded(waitStatus)) {
        ok = false;
        if (status)
            reportChild(waitStatus, *status);
    }
    if (writeErrno_) {
        ok = false;
        if (status)
            addSystemError(*status, writeErrno_);
    }
    if (!ok && status)
        status->error("Unable to write file \"%s\".", fileName_.chars());
    writeErrno_ = 0;
    if (buffer_)
        setp(buffer_, buffer_);
    status_ = nullptr;
    return ok;
}

// ---------------------------------------------------------------------------------------
// ZtCompIFStream

// A file read by path takes numbers as the "C" locale has them, whatever the global locale.
ZtCompIFStream::ZtCompIFStream()
    : sequence_(inputStreamCount++), compressed_(false), refused_(false), fileSize_(0)
{
    imbue(std::locale::classic());
}

ZtCompIFStream::~ZtCompIFStream()
{
    close();
}

// The checked descriptor becomes the stream's file.
void ZtCompIFStream::attachRegular(int fd, int mode)
{
    regular_.reset(new __gnu_cxx::stdio_filebuf<char>(fd, static_cast<std::ios::openmode>(mode) | std::ios::in,
                                                       RegularBufferSize));
    std::basic_ios<char>::rdbuf(regular_.get());   // also clears the state
}

void ZtCompIFStream::openPlain(const char* path, ZtStatusChain& status, int mode)
{
    compressed_ = false;
    const ZtReadFile file = ZtOpenForReading(path, true, status);
    refused_ = file.refused;
    fileSize_ = file.size;
    if (file.fd < 0) {
        setstate(std::ios::failbit);
        return;
    }
    attachRegular(file.fd, mode);
}

void ZtCompIFStream::open(const char* path, ZtStatusChain& status, int mode, Source source)
{
    ZtStr name;
    const ZtReadFile file = ZtOpenResolvedForReading(path, source == RegularFile, status, &name);
    refused_ = file.refused;
    fileSize_ = file.size;
    ZtStr kind;
    compressed_ = ZtCompressionKind(std::string(name.chars()), &kind);
    if (file.fd < 0) {
        if (compressed_ && source == AnyFile && !file.refused) {
            addSystemError(status, file.error);
            status.error("Unable to decompress file.");
        }
        setstate(std::ios::failbit);
        return;
    }
    if (!compressed_) {
        // A named pipe given as any file is read once a writer has come, as a blocking
        // open would wait for one.
        if (file.fifo) {
            struct pollfd writer = {file.fd, POLLIN, 0};
            while (::poll(&writer, 1, -1) < 0 && errno == EINTR) {
            }
        }
        attachRegular(file.fd, mode);
        return;
    }

    // An error newest on the chain stops a compressed open before any command starts.
    if (status.lastIsError()) {
        closeDescriptor(file.fd);
        setstate(std::ios::failbit);
        return;
    }
    Command command;
    if (!chooseCommand(kind, true, &command)) {
        status.error("Unknown compression extension '%s'.", kind.chars());
        closeDescriptor(file.fd);
        setstate(std::ios::failbit);
        return;
    }
    ZtStr commandPath;
    if (!ZtFindCommand(command.name, &commandPath)) {
        status.error("Cannot find command '%s' to uncompress\n'%s'.\nThis command needs to be in your path.",
                     command.name, name.chars());
        closeDescriptor(file.fd);
        setstate(std::ios::failbit);
        return;
    }
    // The command reads the descriptor that was checked, never the name.
    if (!pipe_.start(commandPath.chars(), command.name, command.option, file.fd, true, name.chars(), &status)) {
        addSystemError(status, errno);
        status.error("Unable to decompress file.");
        setstate(std::ios::failbit);
        return;
    }
    std::basic_ios<char>::rdbuf(&pipe_);   // also clears the state
}

bool ZtCompIFStream::is_open() const
{
    return pipe_.isRunning() || (regular_ && regular_->is_open()) || std::ifstream::is_open();
}

bool ZtCompIFStream::close()
{
    bool ok = true;
    if (pipe_.isRunning()) {
        ok = pipe_.finish(nullptr);
        std::basic_ios<char>::rdbuf(std::ifstream::rdbuf());
        setstate(std::ios::failbit);
    }
    if (regular_) {
        std::basic_ios<char>::rdbuf(std::ifstream::rdbuf());
        regular_.reset();   // closes the descriptor
    }
    if (std::ifstream::is_open())
        std::ifstream::close();
    return ok;
}

// ---------------------------------------------------------------------------------------
// ZtCompOFStream

ZtCompOFStream::ZtCompOFStream()
    : sequence_(outputStreamCount++), compressed_(false), intoSave_(false), closed_(true), closeResult_(false)
{
    imbue(std::locale::classic());
}

ZtCompOFStream::~ZtCompOFStream()
{
    if (!closed_)
        close(ZtGlobalStatus());
    if (std::ofstream::is_open())
        std::ofstream::close();   // before the buffer goes
}

// The temporary of the open save of path gave no descriptor: the output itself must not
// be written in its place.
void ZtCompOFStream::refuseSave(const char* path, ZtStatusChain& status)
{
    addSystemError(status, errno);
    status.error("Unable to create file \"%s\".", path);
    setstate(std::ios::failbit);
}

void ZtCompOFStream::open(const char* path, ZtStatusChain& status, int mode, bool plain)
{
    ZtStr kind;
    path_ = path;
    compressed_ = !plain && ZtCompressionKind(std::string(path), &kind);
    intoSave_ = false;
    if (!compressed_) {
        if (ZtCheckWritable(path, status)) {
            int saveFd = ZtOpenSaveDescriptor(path);
            if (saveFd < 0 && ZtIsOpenSave(path)) {
                refuseSave(path, status);
                return;
            }
            if (saveFd >= 0) {
                intoSave_ = true;
                pipe_.attach(saveFd, path, &status);
                std::basic_ios<char>::rdbuf(&pipe_);
                closed_ = false;
                closeResult_ = true;
                return;
            }
            // The buffer is only taken before the file opens.
            if (!fileBuffer_ && !std::ofstream::is_open()) {
                fileBuffer_.reset(new char[FileBufferSize]);
                rdbuf()->pubsetbuf(fileBuffer_.get(), FileBufferSize);
            }
            std::ofstream::open(path, static_cast<std::ios::openmode>(mode) | std::ios::out);
            if (std::ofstream::is_open()) {
                clear();
                closed_ = false;
                closeResult_ = true;
                return;
            }
        }
        setstate(std::ios::failbit);
        return;
    }

    if (!ZtCheckWritable(path, status)) {
        setstate(std::ios::failbit);
        return;
    }
    // An error newest on the chain stops a compressed open before the file is created.
    if (status.lastIsError()) {
        setstate(std::ios::failbit);
        return;
    }
    Command command;
    if (!chooseCommand(kind, false, &command)) {
        status.error("Unknown compression extension '%s'.", kind.chars());
        setstate(std::ios::failbit);
        return;
    }
    ZtStr commandPath;
    if (!ZtFindCommand(command.name, &commandPath)) {
        status.error("Cannot find command '%s' to compress\n'%s'.\nThis command needs to be in your path.",
                     command.name, path);
        setstate(std::ios::failbit);
        return;
    }
    int fileFd = ZtOpenSaveDescriptor(path);
    intoSave_ = fileFd >= 0;
    if (!intoSave_ && ZtIsOpenSave(path)) {
        refuseSave(path, status);
        return;
    }
    if (!intoSave_)
        fileFd = openFile(path, O_WRONLY | O_CREAT | O_TRUNC);
    if (fileFd < 0) {
        addSystemError(status, errno);
        status.error("Unable to create file \"%s\".", path);
        setstate(std::ios::failbit);
        return;
    }
    if (!pipe_.start(commandPath.chars(), command.name, command.option, fileFd, false, path,
                     &status)) {
        addSystemError(status, errno);
        setstate(std::ios::failbit);
        return;
    }
    if (intoSave_)
        ZtSetOpenSaveChild(path, pipe_.childPid());
    std::basic_ios<char>::rdbuf(&pipe_);
    closed_ = false;
    closeResult_ = true;
}

bool ZtCompOFStream::is_open() const
{
    return pipe_.isRunning() || std::ofstream::is_open();
}

bool ZtCompOFStream::close(ZtStatusChain& status)
{
    // A stream that never opened, or was closed before, answers as it did then.
    if (closed_)
        return closeResult_;
    closed_ = true;
    bool ok = true;
    if (pipe_.isRunning()) {
        bool wasBad = bad();
        ok = pipe_.finish(&status);
        if (intoSave_)
            ZtSetOpenSaveChild(path_.chars(), 0);
        if (ok && wasBad) {
            status.error("Unable to write file \"%s\".", path_.chars());
            ok = false;
        }
        std::basic_ios<char>::rdbuf(std::ofstream::rdbuf());
        setstate(ok ? std::ios::failbit : std::ios::badbit);
    } else {
        flush();
        bool wasBad = bad();
        std::ofstream::close();
        if (wasBad || fail()) {
            status.error("Unable to write file \"%s\".", path_.chars());
            setstate(std::ios::badbit);
            ok = false;
        }
    }
    closeResult_ = ok;
    return ok;
}

bool ZtCompOFStream::close()
{
    return close(ZtGlobalStatus());
}

bool ZtCheckReadableResolved(const char* path, ZtStatusChain& status)
{
    ZtStr resolved = ZtResolveCompressedPath(path);
    return ZtCheckReadable(resolved.chars(), status);
}
