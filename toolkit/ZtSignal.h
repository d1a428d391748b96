// The signal report: names the signal on standard error, then aborts.
#ifndef ZTSIGNAL_H
#define ZTSIGNAL_H

// Installs ZtSignalReport (sigaction) for SIGQUIT, SIGILL, SIGABRT, SIGFPE, SIGBUS and
// SIGSEGV and, unless fatalOnly is set, also for SIGHUP, SIGINT, SIGALRM, SIGTERM,
// SIGUSR1 and SIGUSR2. SIGCHLD, SIGCONT, SIGTSTP, SIGTTIN, SIGTTOU and SIGPIPE are never
// caught: children ending, job control and closed pipes keep their usual effect.
void ZtInstallSignalHandlers(bool fatalOnly);

// The handler: writes "signal caught: " and a line feed, then the signal's name line
// (none for a signal without one, such as SIGBUS), with write(2) only; then resets
// SIGABRT to its default and aborts, so that the report is written once.
void ZtSignalReport(int signal);

// Writes the whole text to standard error with write(2) only: safe in a signal handler
// and on the way to an abort.
void ZtWriteStderr(const char* text);

#endif
