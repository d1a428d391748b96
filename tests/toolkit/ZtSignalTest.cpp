/*
 * Runs signal scenarios in forked child processes, since a reported signal is meant to end its
 * process with SIGABRT, which would take the test runner along. The parent collects the child's
 * standard error through a pipe and its wait status, and compares both with a table. The tests go
 * from calling the report function directly, through delivery by installed handlers, to which
 * signals are caught at all and to the harmless end of a child process. Expectations are evaluated
 * in the parent, because a failure recorded in the child would vanish with it.
 */
#include "ZtSignal.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

struct ChildResult
{
    int status;          // as waitpid reports it
    std::string stderrText;
};

// Runs body in a child whose standard error is collected; the child exits 0 when body
// returns.
ChildResult runInChild(const std::function<void()>& body)
{
    // Only the wait status and the pipe text come back; variables that body changes are the
    // child's copies.
    int fds[2];
    if (::pipe(fds) != 0)
        return {-1, "pipe failed"};
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        ::dup2(fds[1], STDERR_FILENO);
        ::close(fds[1]);
        // The _exit after body skips exit handlers and stdio flushing, so output the parent had
        // buffered before the fork is not written a second time.
        body();
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string text;
    char buffer[256];
    ssize_t n;
    // The parent has closed its own write end, without which read would never return 0. Draining
    // before waitpid also matters: a child blocked on a full pipe would never end.
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = -1;
    ::waitpid(pid, &status, 0);
    return {status, text};
}

bool abortedBy(const ChildResult& r)
{
    // WTERMSIG means something only when WIFSIGNALED holds, so the order of the two tests counts.
    return WIFSIGNALED(r.status) && WTERMSIG(r.status) == SIGABRT;
}

TEST(ZtSignalTest, ReportNamesTheSignalOnceAndAborts)
{
    struct Case
    {
        int signal;
        const char* line;
    };
    const std::vector<Case> cases = {
        {SIGHUP, "hangup\n"},
        {SIGINT, "interrupt (rubout)\n"},
        {SIGQUIT, "quit (ASCII FS)\n"},
        {SIGILL, "illegal instruction\n"},
        {SIGABRT, "Abort\n"},
        {SIGFPE, "Arithmetic Exception\n"},
        {SIGKILL, "Killed\n"},
        {SIGUSR1, "User Signal 1\n"},
        {SIGSEGV, "Segmentation Fault\n"},
        {SIGUSR2, "User Signal 2\n"},
        {SIGPIPE, "Broken Pipe\n"},
        {SIGALRM, "Alarm Clock\n"},
        {SIGTERM, "Terminated\n"},
        {SIGCHLD, "Child Status Changed\n"},
        {SIGCONT, "Continued\n"},
        {SIGSTOP, "Stopped\n"},
        {SIGTSTP, "Stopped\n"},
        {SIGTTIN, "Stopped\n"},
        {SIGTTOU, "Stopped\n"},
        {SIGBUS, ""},      // no line of its own
        {SIGWINCH, ""},
    };
    for (const Case& c : cases) {
        // A direct call also covers SIGKILL and SIGSTOP, which no handler can catch.
        ChildResult r = runInChild([&] { ZtSignalReport(c.signal); });
        EXPECT_TRUE(abortedBy(r)) << c.signal;
        EXPECT_EQ(r.stderrText, std::string("signal caught: \n") + c.line) << c.signal;
    }
}

TEST(ZtSignalTest, InstalledHandlerReportsRaisedSignals)
{
    struct Case
    {
        bool fatalOnly;
        int signal;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {false, SIGTERM, "signal caught: \nTerminated\n"},
        {false, SIGUSR1, "signal caught: \nUser Signal 1\n"},
        {true, SIGQUIT, "signal caught: \nquit (ASCII FS)\n"},
        {true, SIGABRT, "signal caught: \nAbort\n"},   // abort() itself is reported once
    };
    for (const Case& c : cases) {
        ChildResult r = runInChild([&] {
            ZtInstallSignalHandlers(c.fatalOnly);
            // The report itself ends in an abort, so a handler still in place for SIGABRT at that
            // point would print the text twice and fail the comparison.
            if (c.signal == SIGABRT)
                std::abort();
            ::raise(c.signal);
        });
        EXPECT_TRUE(abortedBy(r)) << c.signal;
        EXPECT_EQ(r.stderrText, c.expected) << c.signal;
    }
}

TEST(ZtSignalTest, OnlyTerminatingSignalsAreCaught)
{
    // Installing handlers changes the whole process, so the table is checked in the child, which
    // reports a mismatch by text and exit code 1.
    ChildResult r = runInChild([] {
        struct Expectation
        {
            int signal;
            bool caughtWithAll;
            bool caughtFatalOnly;
        };
        const std::vector<Expectation> table = {
            {SIGQUIT, true, true},   {SIGILL, true, true},    {SIGABRT, true, true},
            {SIGFPE, true, true},    {SIGBUS, true, true},    {SIGSEGV, true, true},
            {SIGHUP, true, false},   {SIGINT, true, false},   {SIGALRM, true, false},
            {SIGTERM, true, false},  {SIGUSR1, true, false},  {SIGUSR2, true, false},
            {SIGCHLD, false, false}, {SIGCONT, false, false}, {SIGTSTP, false, false},
            {SIGTTIN, false, false}, {SIGTTOU, false, false}, {SIGPIPE, false, false},
        };
        // Fatal-only comes first: handlers left from a catch-all round could make SIGHUP look
        // caught and hide what the fatal-only call does.
        for (bool fatalOnly : {true, false}) {
            ZtInstallSignalHandlers(fatalOnly);
            for (const Expectation& e : table) {
                // A null new action makes sigaction read the current one without changing it.
                struct sigaction current;
                ::sigaction(e.signal, nullptr, &current);
                bool caught = current.sa_handler == ZtSignalReport;
                if (caught != (fatalOnly ? e.caughtFatalOnly : e.caughtWithAll)) {
                    std::string text = "signal " + std::to_string(e.signal) + " wrong\n";
                    if (::write(STDERR_FILENO, text.data(), text.size()) < 0) {
                    }
                    ::_exit(1);
                }
            }
        }
    });
    EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << r.stderrText;
}

TEST(ZtSignalTest, ChildEndingDoesNotAbort)
{
    ChildResult r = runInChild([] {
        ZtInstallSignalHandlers(false);
        // The end of this inner child sends SIGCHLD to the process with the handlers; were that
        // signal caught, the process would abort instead of exiting with 0.
        pid_t child = ::fork();
        if (child == 0)
            ::_exit(0);
        int status;
        ::waitpid(child, &status, 0);
    });
    EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << r.stderrText;
    EXPECT_EQ(r.stderrText, "");
}

}  // namespace
