// The search for Tcl scripts of a package along the script path, the search for and
// background start of other applications, the start of a command in a terminal window,
// and the current user's and machine's names.
//
// Programs are started directly from an argument vector, never through a shell built
// from outside text, and run in the background (detached, so that no child is left for
// the caller to wait for). A start is reported as failed when the program cannot be
// executed.
#ifndef ZTSCRIPTFINDER_H
#define ZTSCRIPTFINDER_H

#include "ZtArray.h"
#include "ZtStr.h"

struct ZtDirContext;

class ZtTclScriptFinder
{
public:
    // The program's path, for the script library beside the program.
    class ExecutableFinder
    {
    public:
        virtual ZtStr executablePath() const = 0;

    protected:
        ~ExecutableFinder() = default;
    };
    // Whether a candidate script exists.
    class ExistenceChecker
    {
    public:
        virtual bool exists(const ZtStr& path) const = 0;

    protected:
        ~ExistenceChecker() = default;
    };

    // Neither the context nor the finder is owned.
    ZtTclScriptFinder(const ZtStr& package, ZtDirContext* context, ExecutableFinder* finder);

    // The variable through the context's environment; null when unset.
    ZtStr lookup(const ZtStr& name) const;
    // Variable references expanded (trailing '/' of values removed) through the
    // context, so that $ORVAN_DATA_DIR and $ORVAN_DIR give the data and base
    // directories even when unset.
    ZtStr expand(const ZtStr& text) const;
    // ORVAN_TCL split at ':' with each entry expanded; when it is unset,
    // "$ORVAN_DATA_DIR/tcl:$ORVAN_DIR/lib/tcl" expanded, followed by the lib/tcl
    // directory beside the program.
    ZtDArray<ZtStr> searchPath() const;
    // For each script directory D: D/package, D/PACKAGE when alsoUpperCase is set, D.
    ZtDArray<ZtStr> packageDirectories() const;
    // Each package directory joined with the script name.
    ZtDArray<ZtStr> candidates(const ZtStr& script) const;
    // The first candidate the checker accepts; null when none. Never reports.
    ZtStr find(const ZtStr& script, const ExistenceChecker& checker) const;

    ZtStr package;

private:
    ZtDirContext* context_;
    ExecutableFinder* finder_;

public:
    bool alsoUpperCase;   // false from the constructor
};

// find over the process directory state with the real program path and file test.
ZtStr ZtFindTclScript(const ZtStr& script, const ZtStr& package, bool alsoUpperCase);

// ZtBinDirectory and the directory of the running program, in that order.
ZtDArray<ZtStr> ZtApplicationDirectories();
// The entries of a ':'-separated list in order; empty entries are skipped.
ZtDArray<ZtStr> ZtSplitSearchPath(const ZtStr& list);
// The first of the application directories, then (only when neither holds it) of the
// PATH entries, that holds the name. PATH is then required: when it is unset,
// "Environment variable 'PATH' not defined." ends the process with status 1. Not
// found: "Couldn't find application <name>" and "  looked in <directory>" for every
// directory tried, on standard error, and null.
ZtStr ZtFindApplicationDirectory(const ZtStr& name);
// The found directory joined with the name; null when not found.
ZtStr ZtFindApplication(const ZtStr& name);
// Starts an application in the background. The command line is split into words at
// blanks, tabs, line feeds and carriage returns, and no shell interprets it: the first
// word names the application (sought by ZtFindApplicationDirectory), the others are
// its arguments. "Couldn't execute <command line>" on standard error when it cannot be
// started.
void ZtRunApplication(const ZtStr& commandLine);

// Runs a shell command in a terminal window, konsole or else rxvt (found on PATH), with
// the window title and name when given (either may be null). The terminal runs
// "sh -c" on the command followed by an echo of "Command COMPLETE" and a read of one
// line, so that the window stays open until Enter is pressed; the command is the one
// text a shell interprets. Errors on the global chain: "Unable to execute terminal
// program.  Supported terminals are konsole and rxvt." when neither is found, "Unable
// to execute command \"<command>\"." when the terminal cannot be started.
void ZtRunInTerminal(const char* command, const char* title, const char* windowName);

// The effective user's login name and full name (GECOS field), each stored when its
// pointer is not null; false when the password database has no entry.
bool ZtCurrentUser(ZtStr* login, ZtStr* fullName);
// The host name, at most 79 characters.
ZtStr ZtHostName();

#endif
