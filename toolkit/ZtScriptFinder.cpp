/*
 * Finds Tcl scripts and applications by trying directories in a fixed order, and starts programs
 * detached from the caller. A script search turns the script path into package directories, then
 * into candidate files, and takes the first that exists. Application searches try the program's
 * own directories before PATH, and their result feeds the background start. Both ZtRunApplication
 * and ZtRunInTerminal build an argument list, program first, and hand it to spawnDetached. The
 * user and host queries stand apart from this.
 */
#include "ZtScriptFinder.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <vector>

#include "ZtFile.h"
#include "ZtStatus.h"
#include "ZtSystemEnv.h"

namespace {

class RealExecutableFinder final : public ZtTclScriptFinder::ExecutableFinder
{
public:
    ZtStr executablePath() const override { return ZtExecutablePath(); }
};

class RealExistenceChecker final : public ZtTclScriptFinder::ExistenceChecker
{
public:
    bool exists(const ZtStr& path) const override { return ZtFileExists(path.chars()); }
};

// Starts the program at path with the arguments, detached: an intermediate child starts
// it and ends at once, so that the program is not left for the caller to wait for. A
// close-on-exec pipe carries the error number back when the program cannot be executed.
// 0 when the program runs, else the error number of the step that failed.
int spawnDetached(const ZtStr& path, const ZtDArray<ZtStr>& arguments)
{
    // The pointers borrow the strings in arguments, which must stay unchanged until the forks are
    // done. Entry 0 becomes the program's argv[0], so callers put the program there. The list is
    // built before forking, so the children need not allocate.
    std::vector<char*> argv;
    for (int i = 0; i < arguments.count(); ++i)
        argv.push_back(const_cast<char*>(arguments[i].chars()));
    argv.push_back(nullptr);
    const char* program = path.chars();

    int fds[2];
    // A successful execv closes the write end, so the parent reads end of file; a failed one
    // leaves it open for the error number.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return errno;
    pid_t middle = ::fork();
    if (middle < 0) {
        int error = errno;
        ::close(fds[0]);
        ::close(fds[1]);
        return error;
    }
    if (middle == 0) {
        ::close(fds[0]);
        pid_t child = ::fork();
        if (child == 0)
            ::execv(program, argv.data());
        // Reached when execv returned, which it does only on failure, or when the second fork
        // failed. In both cases errno tells why.
        if (child <= 0) {
            int error = errno;
            // The result is tested only to consume it; a child that cannot report can do no more
            // than exit.
            if (::write(fds[1], &error, sizeof error) < 0) {
            }
            ::_exit(127);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    int status;
    // The intermediate child ends right after its fork, so this wait is short and does not last as
    // long as the program.
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t n;
    // The parent has closed its own write end, without which this read would never see end of
    // file. It blocks until the program is executed or has failed: for a missing file the
    // grandchild writes ENOENT and that is returned.
    while ((n = ::read(fds[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    ::close(fds[0]);
    // The pipe is looked at before the exit status because it holds the exact error. ECHILD stands
    // in when a failure has no error number of its own.
    if (n == static_cast<ssize_t>(sizeof error))
        return error ? error : ECHILD;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return ECHILD;
    return 0;
}

// Quotes and backslashes have no meaning here: view "a b" gives the three words view, "a and b".
// Text of blanks alone gives an empty list.
ZtDArray<ZtStr> splitWords(const ZtStr& text)
{
    ZtDArray<ZtStr> words;
    const char* p = text.chars();
    for (;;) {
        while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
            ++p;
        if (!*p)
            break;
        const char* start = p;
        while (*p && *p != ' ' && *p != '\t' && *p != '\n' && *p != '\r')
            ++p;
        words.append(ZtStr(start, static_cast<int>(p - start)));
    }
    return words;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Script finder

ZtTclScriptFinder::ZtTclScriptFinder(const ZtStr& package, ZtDirContext* context, ExecutableFinder* finder)
    : package(package), context_(context), finder_(finder), alsoUpperCase(false)
{
}

ZtStr ZtTclScriptFinder::lookup(const ZtStr& name) const
{
    return ZtEnvLookup(name.chars(), *context_->env);
}

ZtStr ZtTclScriptFinder::expand(const ZtStr& text) const
{
    VirtualEnv env(context_);
    return ZtExpandPathVars(text, env);
}

ZtDArray<ZtStr> ZtTclScriptFinder::searchPath() const
{
    ZtStr list = lookup("ORVAN_TCL");
    // Remembered before list is replaced, because it also decides whether the program's library is
    // added below.
    bool useDefault = list.isNull();
    if (useDefault)
        list = "$ORVAN_DATA_DIR/tcl:$ORVAN_DIR/lib/tcl";
    ZtDArray<ZtStr> path;
    // Splitting comes before expansion, so a ':' inside a variable's value does not start a new
    // entry.
    ZtDArray<ZtStr> entries = ZtSplitSearchPath(list);
    for (int i = 0; i < entries.count(); ++i)
        path.append(expand(entries[i]));
    if (useDefault && finder_) {
        // Without the program's path there is no library beside it.
        ZtStr library = ZtTclLibraryFromExecutable(finder_->executablePath());
        if (!library.isNull())
            path.append(library);
    }
    return path;
}

ZtDArray<ZtStr> ZtTclScriptFinder::packageDirectories() const
{
    ZtStr upper(package);
    upper.toUpper();
    ZtDArray<ZtStr> directories;
    ZtDArray<ZtStr> path = searchPath();
    // The order sets the precedence, and each form of one directory comes before the next
    // directory. For /a and /b with package Foo and alsoUpperCase set: /a/Foo, /a/FOO, /a, /b/Foo,
    // /b/FOO, /b.
    for (int i = 0; i < path.count(); ++i) {
        directories.append(ZtJoinPath(path[i], package));
        if (alsoUpperCase)
            directories.append(ZtJoinPath(path[i], upper));
        directories.append(path[i]);
    }
    return directories;
}

ZtDArray<ZtStr> ZtTclScriptFinder::candidates(const ZtStr& script) const
{
    ZtDArray<ZtStr> result;
    ZtDArray<ZtStr> directories = packageDirectories();
    for (int i = 0; i < directories.count(); ++i)
        result.append(ZtJoinPath(directories[i], script));
    return result;
}

ZtStr ZtTclScriptFinder::find(const ZtStr& script, const ExistenceChecker& checker) const
{
    ZtDArray<ZtStr> all = candidates(script);
    for (int i = 0; i < all.count(); ++i)
        if (checker.exists(all[i]))
            return all[i];
    return ZtStr();
}

// The helpers live on the stack and are only borrowed by the finder, which does not outlast this
// call.
ZtStr ZtFindTclScript(const ZtStr& script, const ZtStr& package, bool alsoUpperCase)
{
    RealExecutableFinder executable;
    RealExistenceChecker checker;
    ZtTclScriptFinder finder(package, &ZtProcessDirContext(), &executable);
    finder.alsoUpperCase = alsoUpperCase;
    return finder.find(script, checker);
}

// ---------------------------------------------------------------------------------------
// Applications

ZtDArray<ZtStr> ZtApplicationDirectories()
{
    ZtDArray<ZtStr> directories;
    ZtStr bin = ZtBinDirectory();
    if (!bin.isNull())
        directories.append(bin);
    ZtStr program = ZtExecutablePath();
    if (!program.isNull()) {
        ZtStr own = ZtDirName(program.chars());
        if (!own.isNull())
            directories.append(own);
    }
    return directories;
}

ZtDArray<ZtStr> ZtSplitSearchPath(const ZtStr& list)
{
    ZtDArray<ZtStr> entries;
    if (list.isNull())
        return entries;
    ZtDArray<ZtStr> pieces = list.split(':');
    // "/a::/b:" gives /a and /b. An empty entry does not stand for the current directory, as it
    // does in a shell's PATH.
    for (int i = 0; i < pieces.count(); ++i)
        if (pieces[i].length() > 0)
            entries.append(pieces[i]);
    return entries;
}

ZtStr ZtFindApplicationDirectory(const ZtStr& name)
{
    // Serves both as the first search list and as the record of places for the message below.
    ZtDArray<ZtStr> tried = ZtApplicationDirectories();
    for (int i = 0; i < tried.count(); ++i)
        if (ZtFileExists(ZtJoinPath(tried[i], name).chars()))
            return tried[i];
    // PATH is read only now, so an application found in the directories above does not need it to
    // be set.
    ZtDArray<ZtStr> path = ZtSplitSearchPath(ZtRequireEnv("PATH"));
    for (int i = 0; i < path.count(); ++i) {
        // Added before the test, so that the message names each directory looked in.
        tried.append(path[i]);
        if (ZtFileExists(ZtJoinPath(path[i], name).chars()))
            return path[i];
    }
    std::cerr << "Couldn't find application " << name.chars() << '\n';
    for (int i = 0; i < tried.count(); ++i)
        std::cerr << "  looked in " << tried[i].chars() << '\n';
    return ZtStr();
}

ZtStr ZtFindApplication(const ZtStr& name)
{
    ZtStr directory = ZtFindApplicationDirectory(name);
    if (directory.isNull())
        return directory;
    return ZtJoinPath(directory, name);
}

void ZtRunApplication(const ZtStr& commandLine)
{
    ZtDArray<ZtStr> words = splitWords(commandLine);
    if (words.count() == 0) {
        std::cerr << "Couldn't execute " << commandLine.chars() << '\n';
        return;
    }
    ZtStr directory = ZtFindApplicationDirectory(words[0]);
    // The search has already reported the failure.
    if (directory.isNull())
        return;
    ZtStr program = ZtJoinPath(directory, words[0]);
    // The full path replaces the typed name, so the program sees it as its argv[0].
    words[0] = program;
    if (spawnDetached(program, words) != 0)
        std::cerr << "Couldn't execute " << commandLine.chars() << '\n';
}

// ---------------------------------------------------------------------------------------
// Terminal window

void ZtRunInTerminal(const char* command, const char* title, const char* windowName)
{
    ZtStr konsole, rxvt;
    bool haveKonsole = ZtFindCommand("konsole", &konsole);
    bool haveRxvt = !haveKonsole && ZtFindCommand("rxvt", &rxvt);
    if (!haveKonsole && !haveRxvt) {
        ZtError(ZtStr("Unable to execute terminal program.  Supported terminals are konsole and rxvt."));
        return;
    }
    ZtStr program = haveKonsole ? konsole : rxvt;
    ZtDArray<ZtStr> arguments;
    arguments.append(program);
    if (title) {
        arguments.append(ZtStr(haveKonsole ? "--title" : "-title"));
        arguments.append(ZtStr(title));
    }
    if (windowName) {
        arguments.append(ZtStr(haveKonsole ? "--name" : "-n"));
        arguments.append(ZtStr(windowName));
    }
    // The terminal takes what follows -e as the command to run, so the window options have to come
    // before it.
    arguments.append(ZtStr("-e"));
    arguments.append(ZtStr("sh"));
    arguments.append(ZtStr("-c"));
    ZtStr script(command ? command : "");
    // The leading line feed ends the command's last line, so a trailing shell comment there cannot
    // swallow the echo.
    script.append("\necho \"Command COMPLETE\"\nread line");
    arguments.append(script);
    // Covers only the start of the terminal; a failure of the command itself shows in the window.
    if (spawnDetached(program, arguments) != 0)
        ZtError("Unable to execute command \"%s\".", command ? command : "");
}

// ---------------------------------------------------------------------------------------
// User and host

bool ZtCurrentUser(ZtStr* login, ZtStr* fullName)
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system names no limit.
    if (size <= 0)
        size = 16384;
    std::vector<char> buffer(static_cast<size_t>(size));
    struct passwd entry;
    struct passwd* found = nullptr;
    for (;;) {
        int error = ::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found);
        // The buffer doubles until the entry fits or it has reached 1 MiB; from 16384 bytes that
        // takes at most six doublings.
        if (error == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        break;
    }
    // Null both for a missing entry and for a failed lookup. The strings of a found entry point
    // into the local buffer, so they must be taken over before returning.
    if (!found)
        return false;
    if (login)
        *login = found->pw_name;
    if (fullName)
        *fullName = found->pw_gecos;
    return true;
}

ZtStr ZtHostName()
{
    // gethostname may leave a truncated name unterminated; the zero fill and the byte held back
    // guarantee an end. A failed call gives an empty name.
    char name[80] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        name[0] = '\0';
    return ZtStr(name);
}
