#pragma once
// How the program ends on signals.
//
//  - SIGHUP and SIGTERM: the handler only records the signal. The next time
//    the program waits for a key (Keyboard) or shows the screen, the exit
//    routine set with SetExitRoutine runs in the normal flow of the program
//    (so it may commit and close tables). It is expected not to return; if
//    it does, or none was set, the program exits with 128 + the signal.
//  - SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, and SIGINT/SIGQUIT sent from
//    outside (the keyboard sends none: Ctrl+C is a key in raw mode): the
//    terminal is put back to its saved modes and the signal is raised again
//    with its default action (so a crash is still reported and dumps core).
//  - Normal exit (exit, return from main): the curses backend restores the
//    terminal through atexit.
//
// The handlers are installed once per process by InstallSignalHandlers
// (InstallCurses calls it).

#include <functional>

namespace vendarim::term {

using ExitRoutine = std::function<void(int signal)>;

void SetExitRoutine(ExitRoutine routine);
void InstallSignalHandlers();

// Runs the exit routine when SIGHUP or SIGTERM arrived; called by waits.
// Does nothing while the exit routine is already running.
void ServicePendingSignal();
// True once SIGHUP/SIGTERM arrived (and until the process ends).
bool ExitRequested();

// For the terminal backend: bytes written and terminal modes restored by the
// crash handler. Written with write(2) only, so they must be prepared
// beforehand.
void SetCrashRestore(const char* bytes, int length, int tty_fd,
                     const void* saved_termios);
void ClearCrashRestore();

}  // namespace vendarim::term
