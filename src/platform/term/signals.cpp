// Signal handling. The handlers themselves only touch lock-free atomics and
// call async-signal-safe functions (write, tcsetattr, sigaction, raise); the
// exit routine runs later, in the normal flow, from ServicePendingSignal.

#include "term/signals.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace vendarim::term {
namespace {

// Holds the last SIGHUP/SIGTERM number, and 0 means none has arrived. A later signal overwrites an
// earlier one, and the value is never reset, so ExitRequested stays true.
std::atomic<int> pending_signal{0};
// Set before the routine runs, so a wait inside the exit routine that calls ServicePendingSignal
// returns at once instead of running the routine again.
bool exit_running = false;
ExitRoutine& Routine() {
  // Heap object that is never deleted, so no destructor runs for it during static destruction at
  // process exit.
  static ExitRoutine* routine = new ExitRoutine();
  return *routine;
}

// What the crash handler writes back to the terminal.
constexpr int kMaxRestore = 512;
char restore_bytes[kMaxRestore];
// Serves as the publish flag for restore_bytes. SetCrashRestore zeroes it before copying and
// stores the new length afterwards, so a handler that fires mid-copy writes nothing rather than a
// partial sequence.
std::atomic<int> restore_length{0};
int restore_fd = -1;
struct termios restore_termios;
std::atomic<bool> restore_termios_set{false};

void RestoreTerminalFromHandler() {
  int n = restore_length.load();
  if (n > 0 && restore_fd >= 0) {
    ssize_t ignored = write(restore_fd, restore_bytes, static_cast<size_t>(n));
    (void)ignored;
  }
  if (restore_termios_set.load() && restore_fd >= 0) {
    tcsetattr(restore_fd, TCSANOW, &restore_termios);
  }
}

void OnExitSignal(int sig) { pending_signal.store(sig); }

// Puts the terminal back, restores the default action and raises the signal again. The process
// then ends by that same signal; for example, abort gives a shell exit code of 134.
void OnCrash(int sig) {
  RestoreTerminalFromHandler();
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = SIG_DFL;
  sigemptyset(&sa.sa_mask);
  sigaction(sig, &sa, nullptr);
  raise(sig);
}

}  // namespace

void SetExitRoutine(ExitRoutine routine) { Routine() = std::move(routine); }

void InstallSignalHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = OnExitSignal;
  sigaction(SIGHUP, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sa.sa_handler = OnCrash;
  // SA_RESETHAND makes each crash handler fire once: a second signal while the terminal is being
  // restored takes the default action.
  sa.sa_flags = SA_RESETHAND;
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGINT, SIGQUIT}) {
    sigaction(sig, &sa, nullptr);
  }
}

bool ExitRequested() { return pending_signal.load() != 0; }

void ServicePendingSignal() {
  int sig = pending_signal.load();
  if (sig == 0 || exit_running) return;
  exit_running = true;
  if (Routine()) Routine()(sig);
  // For example, SIGTERM (15) with no routine set, or a routine that returns, exits with code 143.
  std::exit(128 + sig);
}

void SetCrashRestore(const char* bytes, int length, int tty_fd,
                     const void* saved_termios) {
  restore_length.store(0);
  // Clamps to the buffer size: a length of 600 keeps only the first 512 bytes.
  int n = length < kMaxRestore ? length : kMaxRestore;
  std::memcpy(restore_bytes, bytes, static_cast<size_t>(n));
  restore_fd = tty_fd;
  if (saved_termios) {
    std::memcpy(&restore_termios, saved_termios, sizeof restore_termios);
    restore_termios_set.store(true);
  }
  restore_length.store(n);
}

void ClearCrashRestore() {
  restore_length.store(0);
  restore_termios_set.store(false);
}

}  // namespace vendarim::term
