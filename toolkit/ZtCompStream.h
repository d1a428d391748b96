// File streams that pass ".Z", ".gz" and ".jpeg" files through an external command.
//
// A plain file is an ordinary file stream. For a compressed name the stream starts the
// command found on PATH (uncompress -c / gunzip -c / djpeg -gsi for reading, compress /
// gzip -9 / cjpeg -gsi for writing) directly, without a shell: the file is the child's
// standard input (reading) or standard output (writing), and the stream talks to the
// child through an anonymous pipe. No file name ever reaches the command's arguments and
// nothing is created in the temporary directory.
//
// Every message goes to the status chain given to open(), as errors. When that chain's
// newest message is an error (one left there before the call counts), a compressed open
// fails after the readability or writability check, adding nothing: no command starts
// and no file is created. A plain open does not look at the chain.
#ifndef ZTCOMPSTREAM_H
#define ZTCOMPSTREAM_H

#include <sys/types.h>

#include <cstddef>
#include <fstream>
#include <memory>
#include <streambuf>

#include "ZtOFStream.h"
#include "ZtStr.h"

class ZtStatusChain;

// The stream buffer over the pipe to a child command; one per compressed stream.
// Reading: at the end of the pipe the child is waited for, and a failed child records
// "Unable to decompress file." in the chain given to start (before the reader sees the
// end). Writing: SIGPIPE is held off around each write, so a dead child shows as a
// write error (the stream goes bad) instead of killing the process.
class ZtPipeStreamBuf : public std::streambuf
{
public:
    ZtPipeStreamBuf();
    ~ZtPipeStreamBuf() override;

    // Start the command at its full path with argv[0] = name and one optional option
    // (null for none); fileFd becomes the child's standard input (reading) or output
    // (writing) and is closed here in every case. On failure returns false with errno
    // set and no child running.
    bool start(const char* path, const char* name, const char* option, int fileFd,
               bool reading, const char* fileName, ZtStatusChain* status);

    // Writing straight into fd (no command); fd is closed by finish.
    void attach(int fd, const char* fileName, ZtStatusChain* status);

    bool isRunning() const { return pid_ > 0 || fd_ >= 0; }
    pid_t childPid() const { return pid_; }

    // Flush (writing), close the pipe and wait for the child. Returns true when all
    // was well; otherwise records the failure in the chain given (or, when that is
    // null, the chain given to start) and returns false. A reader that stops before
    // the end does not count the child's broken pipe as a failure.
    bool finish(ZtStatusChain* status);

protected:
    int_type underflow() override;
    int_type overflow(int_type ch) override;
    int sync() override;

private:
    ZtPipeStreamBuf(const ZtPipeStreamBuf&) = delete;
    ZtPipeStreamBuf& operator=(const ZtPipeStreamBuf&) = delete;

    bool flushOut();
    void takeBuffer(size_t size);   // a buffer of size bytes, kept while the size stays
    bool waitChild(int* status);
    bool reportChild(int waitStatus, ZtStatusChain& status);

    // Reading takes what the pipe holds; writing passes a saved file in large steps.
    enum { ReadBufferSize = 65536, WriteBufferSize = 1024 * 1024 };

    char* buffer_;
    size_t bufferSize_;
    int fd_;               // our end of the pipe, -1 when closed
    pid_t pid_;            // the child, 0 when there is none (or it was waited for)
    bool reading_;
    bool atEnd_;           // reading: the pipe reached its end and the child was waited for
    int writeErrno_;       // writing: errno of the first failed write, 0 when none
    ZtStr command_;        // the command's name, for messages
    ZtStr fileName_;       // the file, for messages
    ZtStatusChain* status_;
};

// Input stream of a possibly compressed file. A name without a compression ending that
// does not exist is resolved to an existing ".gz" or ".Z" sibling first.
class ZtCompIFStream : public std::ifstream
{
public:
    // What open accepts: a regular file only (refused without blocking otherwise), or any
    // file the system can open (a named pipe or device given on the command line).
    enum Source { RegularFile, AnyFile };

    ZtCompIFStream();
    ~ZtCompIFStream() override;   // closes; a running command is waited for

    // Open for reading (mode combined with std::ios::in): the file is opened once
    // (ZtOpenResolvedForReading) and a compressed one's command reads that descriptor.
    // A named pipe opened as any file is read once a writer has come. Good state on
    // success, fail state otherwise, with the messages in status. For a compressed file
    // the chain must outlive the reading: a failed command is recorded in it when the
    // input ends.
    void open(const char* path, ZtStatusChain& status, int mode = std::ios::in,
              Source source = RegularFile);
    // Open the file itself for reading, never decompressed whatever its name; a regular
    // file only (ZtOpenForReading). Good state on success, fail state after the messages.
    void openPlain(const char* path, ZtStatusChain& status, int mode = std::ios::in);

    bool is_open() const;
    // Close the file or the pipe and wait for the command; a reader that stopped early
    // is no failure. Returns true when nothing failed.
    bool close();

    int sequence() const { return sequence_; }
    const ZtStr& pipePath() const { return pipePath_; }   // always null: no named pipe is made
    bool isCompressed() const { return compressed_; }
    // Whether the last open was refused for what ZtCheckReadable refuses (a missing or
    // unreadable file, a directory): its messages alone were added.
    bool wasRefused() const { return refused_; }
    // The size of the file the last open opened (the compressed file itself for a
    // compressed one); 0 when it did not open.
    long long fileSize() const { return fileSize_; }

private:
    void attachRegular(int fd, int mode);

    int sequence_;
    ZtStr pipePath_;
    bool compressed_;
    bool refused_;
    long long fileSize_;
    ZtPipeStreamBuf pipe_;
    std::unique_ptr<std::filebuf> regular_;   // a regular file read through its checked descriptor
};

// Output stream of a possibly compressed file. Savers call close(status) and test it:
// (the compressor is chosen by the name given; when that name is the path of an open
// replacing save, ZtReplaceFile, the stream writes into the save's temporary file)
// it flushes, ends the command's input, waits for the command and records an error when
// anything failed (compress's exit status 2, output larger than input, is success).
class ZtCompOFStream : public ZtOFStream
{
public:
    ZtCompOFStream();
    // Closes when the caller did not; failures are then recorded in the global chain.
    ~ZtCompOFStream() override;

    // Open for writing (mode combined with std::ios::out); plain: never through a
    // compressor, whatever the name's ending.
    void open(const char* path, ZtStatusChain& status, int mode = std::ios::out, bool plain = false);

    bool is_open() const;
    // Flush, close, wait for the command; true when everything was written (false also
    // when the stream never opened; a second call answers like the first). Messages:
    // "Unable to write file \"%s\"." after a failed write or close, preceded by the system's
    // error text when there is one, and, for a command that failed,
    // "Command '%s' failed with exit status %d while compressing\n'%s'." or
    // "Command '%s' was killed by signal %d while compressing\n'%s'.".
    bool close(ZtStatusChain& status);
    bool close();   // the same, reporting to the global chain

    int sequence() const { return sequence_; }
    const ZtStr& pipePath() const { return pipePath_; }   // always null: no named pipe is made

private:
    void refuseSave(const char* path, ZtStatusChain& status);
    int sequence_;
    ZtStr pipePath_;
    ZtStr path_;
    bool compressed_;
    bool intoSave_;      // writing the temporary file of an open replacing save
    bool closed_;
    bool closeResult_;   // what close answers: false until an open succeeded
    ZtPipeStreamBuf pipe_;
    // A plain file's buffer, larger than the library's default: fewer, bigger writes.
    // The file is closed before the stream is destroyed, so it outlives every use.
    std::unique_ptr<char[]> fileBuffer_;
};

// ZtCheckReadable of ZtResolveCompressedPath of the name.
bool ZtCheckReadableResolved(const char* path, ZtStatusChain& status);

#endif
