/*
 * Catches fatal and, on request, terminating signals, names the signal on standard error and ends
 * the process through abort. The handler writes with write(2) instead of the standard streams,
 * because it may interrupt code that holds their locks or is halfway through an allocation.
 * Whatever signal arrived, the process therefore ends by SIGABRT.
 */
#include "ZtSignal.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

void install(int signal)
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = ZtSignalReport;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(signal, &action, nullptr);
}

// The name line of a signal, or null.
const char* reportLine(int signal)
{
    // A signal without a case, such as SIGBUS, gives null, and the report then consists of its
    // heading alone.
    switch (signal) {
    case SIGHUP: return "hangup\n";
    case SIGINT: return "interrupt (rubout)\n";
    case SIGQUIT: return "quit (ASCII FS)\n";
    case SIGILL: return "illegal instruction\n";
    case SIGABRT: return "Abort\n";
    case SIGFPE: return "Arithmetic Exception\n";
    case SIGKILL: return "Killed\n";
    case SIGUSR1: return "User Signal 1\n";
    case SIGSEGV: return "Segmentation Fault\n";
    case SIGUSR2: return "User Signal 2\n";
    case SIGPIPE: return "Broken Pipe\n";
    case SIGALRM: return "Alarm Clock\n";
    case SIGTERM: return "Terminated\n";
    case SIGCHLD: return "Child Status Changed\n";
    case SIGCONT: return "Continued\n";
    case SIGSTOP:
    case SIGTSTP:
    case SIGTTIN:
    case SIGTTOU: return "Stopped\n";
    default: return nullptr;
    }
}

}  // namespace

void ZtSignalReport(int signal)
{
    ZtWriteStderr("signal caught: \n");
    if (const char* line = reportLine(signal))
        ZtWriteStderr(line);
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    // SIGABRT may have this same handler installed; restoring the default first keeps abort from
    // entering it again.
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(SIGABRT, &action, nullptr);
    std::abort();
}

void ZtInstallSignalHandlers(bool fatalOnly)
{
    static const int fatal[] = {SIGQUIT, SIGILL, SIGABRT, SIGFPE, SIGBUS, SIGSEGV};
    static const int terminating[] = {SIGHUP, SIGINT, SIGALRM, SIGTERM, SIGUSR1, SIGUSR2};
    for (int s : fatal)
        install(s);
    // With fatalOnly set, signals such as SIGINT and SIGTERM keep the handling they had.
    if (!fatalOnly)
        for (int s : terminating)
            install(s);
}

void ZtWriteStderr(const char* text)
{
    size_t left = std::strlen(text);
    while (left > 0) {
        // write may take only part of the text, so the loop goes on with the rest; an error drops
        // what is left.
        ssize_t n = ::write(STDERR_FILENO, text, left);
        if (n <= 0)
            return;
        text += n;
        left -= static_cast<size_t>(n);
    }
}
